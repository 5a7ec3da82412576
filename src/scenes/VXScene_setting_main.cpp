#include "scenes/VXScene_setting_main.h"

#include <cstring>
#include <string>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "ui/GLButtonImage.h"

namespace {

using S = VXScene_setting_main;
constexpr int kSwitchY = 108;
constexpr int kSwitchX[3] = {768, 929, 1089};
// Off and on pictures of each switch.
constexpr const char* kSwitchImages[3][2] = {
    {"btn_sound_off.png", "btn_sound_on.png"},
    {"btn_sound_bg_off.png", "btn_sound_bg_on.png"},
    {"btn_vibration_off.png", "btn_vibration_on.png"},
};
constexpr const char* kPages[3] = {"help.htm", "faq.htm", "cs.htm"};

constexpr SceneWidget kLayout[] = {
    Picture("popup_side.png", 660, 0),
    Title(55, 970, 45),
    Button(S::kSound, "btn_sound_on.png", kSwitchX[0], kSwitchY),
    Button(S::kMusic, "btn_sound_bg_on.png", kSwitchX[1], kSwitchY),
    Button(S::kVibration, "btn_vibration_on.png", kSwitchX[2], kSwitchY),
    // The menu buttons are dark: light labels.
    Button(S::kHelp, "btn_popup_menu.png", 829, 263, 57, 22, LabelStyle::kLight),
    Button(S::kFaq, "btn_popup_menu.png", 829, 355, 56, 22, LabelStyle::kLight),
    Button(S::kCentre, "btn_popup_menu.png", 829, 448, 58, 22, LabelStyle::kLight),
    Button(S::kLogout, "btn_b_y.png", 856, 588, 59, 24),
    Close("btn_close_b.png", 1177, 10),
};

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The account id of the user block: a fixed 30-byte field, not always terminated.
std::string AccountIdText(const GameSharedData* d) {
  const char* field = d->AccountId();
  return std::string(field, strnlen(field, 30));
}

}  // namespace

VXScene_setting_main::VXScene_setting_main() : GameScene(kSceneSettingMain, kLayout) {}

int VXScene_setting_main::BuildWidgets() {
  for (int i = 0; i < 3; ++i)
    for (int on = 0; on < 2; ++on) m_switch_images[i][on] = BindImage(kSwitchImages[i][on]);
  return 1;
}

void VXScene_setting_main::RefreshSwitches() {
  const GameSharedData* d = GameSharedData::Instance();
  const int32_t values[3] = {d->m_sound_on, d->m_sound_bg_on, d->m_vibrator_on};
  for (int i = 0; i < 3; ++i) {
    GLButtonImage* b = ButtonOf(kSound + i);
    GLTexture* picture = m_switch_images[i][values[i] ? 1 : 0];
    if (b && picture) b->SetImage(picture, kSwitchX[i], kSwitchY);
  }
}

void VXScene_setting_main::OnClick(int id) {
  GameSharedData* d = GameSharedData::Instance();
  switch (id) {
    case kSound:
      d->SetSoundOn(d->m_sound_on ? 0 : 1);
      Log(LOG_TRACE, "VXScene_setting_main::OnClick| sound effects %s", d->m_sound_on ? "on" : "off");
      break;
    case kMusic:
      d->SetSoundBgOn(d->m_sound_bg_on ? 0 : 1);
      Log(LOG_TRACE, "VXScene_setting_main::OnClick| music %s", d->m_sound_bg_on ? "on" : "off");
      break;
    case kVibration:
      d->SetVibratorOn(d->m_vibrator_on ? 0 : 1);
      break;
    case kHelp:
    case kFaq:
    case kCentre:
      OpenWebPage(kPages[id - kHelp]);
      return;
    case kLogout:
      Logout();
      return;
  }
  RefreshSwitches();
}

void VXScene_setting_main::Logout() {
  GameLogic* logic = GameLogic::Instance();
  logic->Hooks().platform->Execute(kPlatformSocialLogout, 0, 0, nullptr, nullptr, 0);
  logic->Logout();
  GameSharedData* d = GameSharedData::Instance();
  // The reset data holds no account: storing it clears the saved one.
  d->SetAccount(d->AccountType(), AccountIdText(d).c_str());
  d->SetAutoLogin(0);
  d->Load();
  Close();
}

void VXScene_setting_main::DrawScene() {
  const std::string id = FormatString("ID : %s", AccountIdText(GameSharedData::Instance()).c_str());
  DrawText(id.c_str(), 970.0f, 545.0f, 22, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite);
}
