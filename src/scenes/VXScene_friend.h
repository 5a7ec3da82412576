#pragma once
// The friend scene (scene 11, full screen, lobby): five pages chosen by the tabs or by
// the page it is shown with (0 friends, 1 friend requests, 2 messages, 3 gifts, 4 the SMS
// invitation), a further tab for the social-network invitation (platform command 15).
//
// Lists and the 60-second rule: the friend lists live in GameSharedData (188, kinds 0
// and 1, filled by the global handler, which then invalidates the scene); messages (184)
// and gifts (157) live only in this scene's lists, refilled from the replies, which reach
// the scene through Listen. Each list keeps the time of its last reply in GameSharedData;
// a page asks again only when more than 60000 ms have passed or the server announced a
// change (the global handlers clear the time and invalidate the scene).
//
// Rows report what was hit (ButtonAt); the scene sends the request and updates the row
// and the counters: delete a friend (191), accept or refuse a request (190, 191), open or
// delete a message (scene 12, 187), receive or delete a gift (159 with this scene's
// handler, 160).
//
// Main thread only.
#include <cstdint>
#include <string>

#include "scenes/GameScene.h"

class VXSItem_friend;
class VXSItem_friend_wait;
class VXSItem_gift;
class VXSItem_sms;

class VXScene_friend : public GameScene {
 public:
  static constexpr int kPages = 5;
  static constexpr uint32_t kListInterval = 60000;
  enum Control {
    kTab0 = 1,  // kTab0 + page, pages 0 to 4
    kTabSocial = kTab0 + kPages,
    kList0 = 20,  // kList0 + page
  };

  VXScene_friend();

  int Page() const { return m_page; }
  // Selects `page`: its tab, its list, and its list's request when the 60-second rule
  // allows one.
  void SelectPage(int page);
  // True when a list last answered at `stamp` (0: never, or cleared) is due at `now`.
  static bool Due(uint32_t stamp, uint32_t now) { return stamp == 0 || now - stamp > kListInterval; }

  // The row actions (public for the tests: a tap on a row's button reaches them).
  void DeleteFriend(VXSItem_friend* row);
  void AnswerRequest(VXSItem_friend_wait* row, bool accept);
  void OpenMail(VXSItem_sms* row);
  void DeleteMail(VXSItem_sms* row);
  void ReceiveGift(VXSItem_gift* row);
  void DeleteGift(VXSItem_gift* row);

  void OnInvalidate(int reason) override;

 protected:
  int BuildWidgets() override;
  void OnShown() override;
  void OnOpened() override;
  void OnClick(int id) override;
  void OnRowClick(int list, int index) override;
  void DrawScene() override;

 private:
  void ShowPage(int page);
  void RequestPage();
  void FillFriends();
  void OnMailList(Packet& reply);
  void OnGiftList(Packet& reply);
  void OnGiftReceived(Packet& reply);
  void OnNoAnswer();
  void HideRow(int page, GLScrollBoxItem* row);
  bool PostCentral(Packet& request, int32_t kind);

  int m_page = 0;
};
