#pragma once
// The lobby's settings panel (scene 2, right-side popup): the sound-effects, music and
// vibration switches, the help, FAQ and customer-centre pages, and the logout.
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
  enum Control { kSound = 1, kMusic, kVibration, kHelp, kFaq, kCentre, kLogout };

  VXScene_setting_main();

  GLButtonImage* SoundSwitch() const { return ButtonOf(kSound); }
  GLButtonImage* MusicSwitch() const { return ButtonOf(kMusic); }
  GLButtonImage* VibrationSwitch() const { return ButtonOf(kVibration); }
  GLButtonImage* PageButton(int i) const { return ButtonOf(kHelp + i); }
  GLButtonImage* LogoutButton() const { return ButtonOf(kLogout); }
  // Sets the three switch pictures from the shared data.
  void RefreshSwitches();
  void OnInvalidate(int) override { RefreshSwitches(); }

 protected:
  int BuildWidgets() override;
  void DrawScene() override;
  void OnClick(int id) override;
  void OnShown() override { RefreshSwitches(); }

 private:
  void Logout();

  SoundSwitches m_switches;
};
