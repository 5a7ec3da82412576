#pragma once
// The friend scene (scene 11, full screen, lobby): six pages chosen by the tabs or by
// the page it is shown with (0 friends, 1 friend requests, 2 messages, 3 gifts, 4 the SMS
// invitation, 5 the blocked players), a further tab for the social-network invitation
// (platform command 15).
//
// Lists and the 60-second rule: each page's list request is sent with its handler, which
// fills the page from the reply. The friend lists (188, kinds 0 and 1) also live in
// GameSharedData: their global handler stores them before the scene's handler runs (and
// invalidates the scene for a list that came unasked, as the one the login asks for);
// messages (184) and gifts (157) live only in this scene's lists. Each list keeps the
// time of its last reply in GameSharedData; a page asks again only when more than
// 60000 ms have passed or the server announced a change (the global handlers clear the
// time and invalidate the scene).
//
// Rows report what was hit (ButtonAt); the scene sends the request and updates the row
// and the counters: delete a friend (191), accept or refuse a request (190, 191), open or
// delete a message (scene 12, 187), receive or delete a gift (159 with this scene's
// handler, 160).
//
// The blocked players' page lists the shared block list (GameSharedData::m_blocks, the
// newest first), each row with Unblock (231, answered as block_change::Tell says; the
// global handler takes the row off the list and the page is filled again). The list is
// fetched after the login; a page selected while the list was never fetched whole asks
// for it again (232). With nobody blocked the page says so in a line.
//
// The invitation page lists the player's contacts (GameContacts: a vCard file the player
// chose, kept in the data folder), read again each time the page is selected. Inviting
// one records its phone with the time in GameSharedData's phone book, saves the phone
// book file and hides the row; nothing leaves the client. A phone invited within 7 days
// is not offered. Without contacts to offer, the page says why and how to add them, with
// the button that opens the file chooser; with them, the button stays under the list.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/VCardReader.h"

#include "scenes/GameScene.h"

class VXSItem_blocked;
class VXSItem_friend;
class VXSItem_friend_wait;
class VXSItem_gift;
class VXSItem_phone_friend;
class VXSItem_sms;
class VXScroll_phone_friend;

class VXScene_friend : public GameScene {
 public:
  static constexpr int kPages = 6;
  static constexpr int kInvitePage = 4;
  static constexpr int kBlockedPage = 5;
  static constexpr uint32_t kListInterval = 60000;
  enum Control {
    kTab0 = 1,  // kTab0 + page, pages 0 to 5
    kTabSocial = kTab0 + kPages,
    kChooseContacts,  // the invitation page: opens the file chooser
    kList0 = 20,  // kList0 + page
  };
  // What the invitation page shows.
  enum class InviteView { kRows, kNoContacts, kAllInvited };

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
  void Invite(VXSItem_phone_friend* row);
  void Unblock(VXSItem_blocked* row);

  VXScroll_phone_friend* InviteList() const;
  InviteView InviteState() const { return m_invite_view; }
  // The invitation page's explanation (heading first), empty while it shows rows.
  const std::vector<std::string>& InviteNote() const { return m_invite_note; }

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
  void FillBlocked();
  void OnBlockList(Packet& reply);
  void OnUnblocked(Packet& reply);
  void OnUnblockNoAnswer();
  void OnFriendList(Packet& reply);
  void OnMailList(Packet& reply);
  void OnGiftList(Packet& reply);
  void OnGiftReceived(Packet& reply);
  void HideRow(int page, GLScrollBoxItem* row);
  bool PostCentral(Packet& request, int32_t kind);
  // A page's list request, its reply handed to `on_reply`.
  bool AskList(Packet& request, int32_t kind, void (VXScene_friend::*on_reply)(Packet&));
  // Reads the contacts again and refills the invitation list.
  void FillContacts();
  // The view of the invitation page from its list, with the texts and the place of the
  // chooser button that go with it.
  void UpdateInviteView();

  int m_page = 0;
  std::vector<VCardContact> m_contacts;
  InviteView m_invite_view = InviteView::kNoContacts;
  std::vector<std::string> m_invite_note;
};
