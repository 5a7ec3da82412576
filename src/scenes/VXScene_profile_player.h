#pragma once
// Another player's profile (scene 5, right-side popup, lobby and table play): the
// player's picture, level and statistics (from 178, or from the seat's account block at
// a table), and what can be done with the player: like, information, message, add as a
// friend or send a gift, block or unblock; at a table also report, kick and the paid
// table items.
//
// Who is shown is the scene's subject (VXProfileTarget): Open (account id) hands one
// over from the lobby's lists; the table hands the seat's block, the seat, the host flag
// and the table's state. The own account id opens the own profile instead.
//
// A like goes out as 175/18 (one pending at a time: a double click sends once). A
// report and a kick are asked for with a confirmation, then sent once (no-wait), and the
// popup closes. An item goes to the shown player or to every other occupied seat when
// the player has the chips for all of them.
//
// The Block / Unblock button is labelled by the shared block list (GameSharedData::
// m_blocks): a block is asked for with a confirmation and sent (230), an unblock is sent
// at once (231); the answer is told as block_change::Tell says, and the list's change
// (made by the global handler) relabels the button.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "app/VXProfileTarget.h"
#include "net/messages/VXType_user_info.h"
#include "scenes/GameScene.h"

class VXScene_profile_player : public GameScene {
 public:
  enum Control {
    kInfo = 1, kMessage, kAddFriend, kGift, kLike, kToAll, kKick, kReport, kItemGrid,
    kNameText, kLevelText, kLikeText,
    kStatText0 = 20,  // kStatText0 + line, five lines
    kBlock = 30,
  };
  static constexpr int kTableItems = 12;
  static constexpr int64_t kReportPrice = 3000;
  static constexpr int64_t kLikeMinChips = 3000;

  VXScene_profile_player();

  // Opens the profile of `account_id` from the lobby or one of its lists: the own
  // profile for the own id, otherwise this popup, which asks the server (178).
  static void Open(const std::string& account_id);

  // The player shown (the last subject handed over; an empty one before any).
  const VXProfileTarget& Target() const;
  const uint8_t* Block() const { return m_block; }
  bool HasBlock() const { return m_has_block; }
  bool AtTable() const { return m_at_table; }
  bool ToAll() const { return m_to_all; }
  // The item cell under (x, y), -1 for none.
  int ItemAt(int x, int y) const;
  // Uses table item `item` (0 to 11) on the shown player or, sending to all, on every
  // other occupied seat; returns true when 210 went out.
  bool UseItem(int item);
  // The confirmation boxes' answers (public for the tests: the box calls them).
  void ConfirmReport(bool yes);
  void ConfirmKick(bool yes);
  void ConfirmBlock(bool yes);
  // The shown player is on the own block list.
  bool ShownBlocked() const;
  void OnInvalidate(int reason) override;

 protected:
  bool OnSubject(bool showing) override;
  void OnCellClick(int grid, int cell) override;
  int BuildWidgets() override;
  void DrawScene() override;
  void OnClick(int id) override;
  void OnShown() override;

 private:
  void Fill(const uint8_t* block);
  // Hands the texts to the layout's text rows (none while no block is there).
  void ShowTexts();
  void SetButtons();
  void Like();
  void AskReport();
  void AskKick();
  void ShowInformation();
  void AskBlock();
  void SendBlockChange(bool block);
  void OnBlockChanged(Packet& reply);
  void OnBlockNoAnswer();
  void OnProfile(Packet& reply);
  void OnLiked(Packet& reply);
  void OnFriendAsked(Packet& reply);
  std::string ShownId() const;
  std::string ShownName() const;
  int32_t Stat(size_t off) const;

  uint8_t m_block[kUserInfoSize] = {};
  bool m_has_block = false;
  bool m_at_table = false;
  bool m_to_all = false;
  // A confirmation box is open, or its request went out for this opening: a second
  // click asks nothing and sends nothing.
  bool m_asking = false;
  bool m_reported = false;
  bool m_kicked = false;
  bool m_block_label_blocked = false;  // what the block button's label says (set once labelled)
  bool m_block_labelled = false;
  std::string m_texts[8];  // the shown texts, made when the block arrives
};
