#pragma once
// The sound-effects, music and vibration switches that both settings panels (the
// lobby's and the table's) show at the same place: their layout rows, their off and on
// pictures following the settings, and the click that inverts a setting and stores it
// (the shared data's setter writes the settings file and tells the sound hooks).
//
// Main thread only, like the scenes that hold it.
#include "scenes/SceneLayout.h"

class GameScene;
class GLButtonImage;
class GLTexture;

class SoundSwitches {
 public:
  enum Switch { kSound = 0, kMusic = 1, kVibration = 2, kCount = 3 };
  static constexpr int kY = 108;
  static constexpr int kX[kCount] = {768, 929, 1089};
  static constexpr const char* kImages[kCount][2] = {
      {"btn_sound_off.png", "btn_sound_on.png"},
      {"btn_sound_bg_off.png", "btn_sound_bg_on.png"},
      {"btn_vibration_off.png", "btn_vibration_on.png"},
  };

  // The layout row of switch `which` under the scene's control id `id`.
  static constexpr SceneWidget Row(Switch which, int id) { return Button(id, kImages[which][1], kX[which], kY); }
  // The right-side settings panel both scenes open with: its picture, its title and the
  // three switches under the scene's ids.
  static constexpr std::array<SceneWidget, 5> PanelRows(int sound_id, int music_id, int vibration_id) {
    return {Picture("popup_side.png", 660, 0), Title(55, 970, 45), Row(kSound, sound_id), Row(kMusic, music_id),
            Row(kVibration, vibration_id)};
  }

  // Binds the six pictures through the scene (a missing one fails its creation).
  void Bind(GameScene& scene);
  // Shows each switch's picture for its setting; `buttons` in switch order, null ones
  // skipped.
  void Refresh(GLButtonImage* const (&buttons)[kCount]) const;
  // Inverts the setting of switch `which` and stores it; the trace line names the scene
  // (`who`: "<scene>::OnClick| music off").
  static void Toggle(Switch which, const char* who);

 private:
  GLTexture* m_images[kCount][2] = {};
};
