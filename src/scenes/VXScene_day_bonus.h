#pragma once
// The day-bonus popup (scene 1, lobby): a seven-day calendar with the days already
// claimed ticked and the reward of today's login.
//
// The server credits the bonus when it answers the login, so the account block of the
// login reply already holds it. The reward is therefore never added to the balances
// here: it is kept apart (GameSharedData::m_day_bonus_pending) so that the lobby shows
// the balances without it while the box is open, and when the box has faded out the
// reward flies in on the notification layer and is no longer kept apart. An account
// update arriving meanwhile replaces the balances and cannot count it twice.
//
// The login reply's global handler tells the scene the record arrived
// (Invalidate (kSceneDayBonus, kChangeDayBonus)). A record that grants something opens
// the box as soon as the lobby hosts the scene: at once after a login, after the
// nickname for a new quick-start account that registers first. Close button only.
//
// Main thread only.
#include <string>

#include "net/messages/VXGlobalMessages.h"
#include "scenes/GameScene.h"

class VXScene_day_bonus : public GameScene {
 public:
  static constexpr int kDays = 7;

  VXScene_day_bonus();

  // Takes the record of a login. One that grants nothing (no rubies, chips or items)
  // changes nothing; otherwise its reward is kept apart and the box waits for the lobby.
  void Set_Bonus(const VXType_day_bonus& record);
  // A granted reward waits for the lobby to open its box.
  bool Waiting() const { return m_waiting; }
  const VXType_day_bonus& Record() const { return m_record; }
  // Where day `day` (0 to 6) sits: the top-left corner of its box.
  static void DayBox(int day, int* x, int* y);

  void OnInvalidate(int reason) override;
  // Opens a waiting box once the lobby is the current mode (the lobby's scene layer
  // steps the scene every frame, shown or not).
  int Update() override;

 protected:
  int BuildWidgets() override;
  void OnShown() override;
  void OnHidden() override;
  void DrawScene() override;

 private:
  VXType_day_bonus m_record;
  bool m_waiting = false;
  GLTexture* m_box = nullptr;
  GLTexture* m_check = nullptr;
  GLTexture* m_strip = nullptr;
  // Texts made when the box opens, not per frame.
  std::string m_captions[kDays];
  std::string m_amount;
  std::string m_lines[2];
};
