/*
 * Binds each sound switch's off and on pictures through the scene, then shows the picture that
 * matches the shared setting. A click inverts the setting through the shared data's setter. Bind
 * must run before Refresh, because Refresh skips a switch whose picture is still null.
 */
#include "scenes/SoundSwitches.h"

#include "app/GameSharedData.h"
#include "framework/Log.h"
#include "scenes/GameScene.h"
#include "ui/GLButtonImage.h"

void SoundSwitches::Bind(GameScene& scene) {
  for (int i = 0; i < kCount; ++i)
    for (int on = 0; on < 2; ++on) m_images[i][on] = scene.BindImage(kImages[i][on]);
}

void SoundSwitches::Refresh(GLButtonImage* const (&buttons)[kCount]) const {
  const GameSharedData* d = GameSharedData::Instance();
  // The values are kept in switch order (sound, music, vibration) to line up with kX, m_images and
  // `buttons`. Any nonzero value counts as on.
  const int32_t values[kCount] = {d->m_sound_on, d->m_sound_bg_on, d->m_vibrator_on};
  for (int i = 0; i < kCount; ++i) {
    GLTexture* picture = m_images[i][values[i] ? 1 : 0];
    if (buttons[i] && picture) buttons[i]->SetImage(picture, kX[i], kY);
  }
}

void SoundSwitches::Toggle(Switch which, const char* who) {
  GameSharedData* d = GameSharedData::Instance();
  switch (which) {
    case kSound:
      d->SetSoundOn(d->m_sound_on ? 0 : 1);
      Log(LOG_TRACE, "%s::OnClick| sound effects %s", who, d->m_sound_on ? "on" : "off");
      break;
    case kMusic:
      d->SetSoundBgOn(d->m_sound_bg_on ? 0 : 1);
      Log(LOG_TRACE, "%s::OnClick| music %s", who, d->m_sound_bg_on ? "on" : "off");
      break;
    // Vibration is inverted without a trace line.
    case kVibration:
      d->SetVibratorOn(d->m_vibrator_on ? 0 : 1);
      break;
    case kCount:
      break;
  }
}
