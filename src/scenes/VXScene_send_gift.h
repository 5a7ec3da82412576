#pragma once
// Giving chips (scene 13, popup, lobby and table play): the recipient's picture, "To : %s"
// and the player's own chips; three buttons add 100 000, 1 000 000 and 10 000 000 to the
// amount (never above the player's chips), RESET sets it to 0. Send asks for at least
// 1 000 000 chips and the amount plus a 10 % fee in hand, then sends 158 (async, its
// reply handled centrally: on success the global handler closes this popup and reloads
// the gift page).
//
// The recipient is the scene's subject (VXGiftRecipient, handed over by the profile or
// by a friend row); a recipient without a nickname is looked up in the friend list.
// Main thread only.
#include <cstdint>
#include <string>

#include "net/messages/VXGlobalMessages.h"
#include "scenes/GameScene.h"

class VXScene_send_gift : public GameScene {
 public:
  enum Control { kAdd0 = 1, kAdd1, kAdd2, kReset, kSend, kCancel, kToText, kOwnText, kAmountText };
  static constexpr int64_t kSteps[3] = {100000, 1000000, 10000000};
  static constexpr int64_t kMinimum = 1000000;

  VXScene_send_gift();

  int64_t Amount() const { return m_amount; }
  const std::string& RecipientId() const { return m_id; }
  const std::string& RecipientName() const { return m_name; }
  // The fee on top of a gift of `amount` chips: 10 %, truncated.
  static int64_t Fee(int64_t amount) { return amount / 10; }
  // The gift record 158 carries: chips at 28, the recipient's id and nickname, the rest 0.
  static VXType_gift BuildRecord(int64_t amount, const std::string& id, const std::string& name);
  // The checks and the send; true when 158 left.
  bool SendGift();

 protected:
  bool OnSubject(bool showing) override;
  void OnShown() override;
  void OnClick(int id) override;
  void DrawScene() override;
  void DrawOverWidgets() override;

 private:
  std::string m_id, m_name;
  int64_t m_amount = 0;
  void SetAmount(int64_t amount);
};
