#pragma once
// The lobby's settings panel (scene 2, right-side popup): the sound-effects, music and
// vibration switches, the help, FAQ and customer-centre pages, the language of the
// game's texts, and the logout.
//
// The language: two buttons named in their own language ("ไทย", "한국어"), the one in
// use outlined. A choice overrides the system's language: it is stored in the settings
// as "language" ("th" or "ko") and the message table is made again at once, so this
// panel, the lobby under it and every scene opened later read in the new language (a
// scene re-makes its button labels on its next frame). The command line's --lang
// still wins for the run it is given to.
//
// Each switch stores the inverted setting through the shared data's setter, which
// writes it to the settings file at once and tells the sound hooks: music off stops the
// music at once and music on starts the current mode's music; effects off stops the
// effects that are playing. The three switch pictures follow the settings whenever the
// panel is shown and after every change.
//
// The lobby shows it with its gear button (Show_Scene (kSceneSettingMain, 0)).
//
// Main thread only: driven by the lobby's frame and input.
#include "scenes/GameScene.h"
#include "scenes/SoundSwitches.h"

class VXScene_setting_main : public GameScene {
 public:
  enum Control { kSound = 1, kMusic, kVibration, kHelp, kFaq, kCentre, kLogout, kThai, kKorean, kIdText };

  VXScene_setting_main();

  GLButtonImage* SoundSwitch() const { return ButtonOf(kSound); }
  GLButtonImage* MusicSwitch() const { return ButtonOf(kMusic); }
  GLButtonImage* VibrationSwitch() const { return ButtonOf(kVibration); }
  GLButtonImage* PageButton(int i) const { return ButtonOf(kHelp + i); }
  GLButtonImage* LogoutButton() const { return ButtonOf(kLogout); }
  GLButtonImage* LanguageButton(int edition) const;
  // Sets the three switch pictures from the shared data.
  void RefreshSwitches();
  void OnInvalidate(int) override { RefreshSwitches(); }

 protected:
  int BuildWidgets() override;
  void DrawOverWidgets() override;
  void OnClick(int id) override;
  void OnShown() override;

 private:
  void Logout();
  // Makes `edition` the language of the game's texts (nothing when it already is).
  void ChooseLanguage(int edition);

  SoundSwitches m_switches;
};
