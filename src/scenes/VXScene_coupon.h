#pragma once
// The coupon popup (scene 8, lobby): a code field, confirm, and a button to the game's
// fan page where codes are announced. A code of 6 or 12 characters goes out as the
// coupon request (175/14) and the answer comes back here: a reward shows its box with
// its sound, fills in the new balances and closes the popup; a refusal says why (used
// already, invalid, or another error with its code). An empty code or one of another
// length is refused here, with nothing sent. When the popup has faded out the lobby
// is made current (nothing changes when it already is).
//
// The lobby shows it with its coupon button (Show_Scene (kSceneCoupon, 0)).
//
// Main thread only.
#include "scenes/GameScene.h"

class VXScene_coupon : public GameScene {
 public:
  enum Control { kCode = 1, kConfirm, kFanPage };
  static constexpr int kMaxChars = 24;
  static constexpr int kCodeField = 16;  // bytes on the wire

  VXScene_coupon();

  // What a code typed by the player comes to: 0 send it, else the language message
  // that refuses it (91 empty, 93 a length other than 6 or 12 characters).
  static int CheckCode(const char* code);

 protected:
  void OnClick(int id) override;
  void OnHidden() override;

 private:
  void Redeem();
  void OnRedeemed(Packet& reply);
  void OnNoAnswer();
};
