#include "scenes/VXScene_setting_main.h"

#include <cstring>
#include <string>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "scenes/SoundSwitches.h"
#include "ui/GLButtonImage.h"

namespace {

using S = VXScene_setting_main;
constexpr const char* kPages[3] = {"help.htm", "faq.htm", "cs.htm"};

constexpr auto kLayout = Join(SoundSwitches::PanelRows(S::kSound, S::kMusic, S::kVibration),
                              std::array{
                                  // The menu buttons are dark: light labels.
                                  Button(S::kHelp, "btn_popup_menu.png", 829, 263, 57, 22, LabelStyle::kLight),
                                  Button(S::kFaq, "btn_popup_menu.png", 829, 355, 56, 22, LabelStyle::kLight),
                                  Button(S::kCentre, "btn_popup_menu.png", 829, 448, 58, 22, LabelStyle::kLight),
                                  Button(S::kLogout, "btn_b_y.png", 856, 588, 59, 24),
                                  Close("btn_close_b.png", 1177, 10),
                              });

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The account id of the user block: a fixed 30-byte field, not always terminated.
std::string AccountIdText(const GameSharedData* d) {
  const char* field = d->AccountId();
  return std::string(field, strnlen(field, 30));
}

}  // namespace

VXScene_setting_main::VXScene_setting_main() : GameScene(kSceneSettingMain, kLayout) {}

int VXScene_setting_main::BuildWidgets() {
  m_switches.Bind(*this);
  return 1;
}

void VXScene_setting_main::RefreshSwitches() {
  m_switches.Refresh({ButtonOf(kSound), ButtonOf(kMusic), ButtonOf(kVibration)});
}

void VXScene_setting_main::OnClick(int id) {
  switch (id) {
    case kSound:
    case kMusic:
    case kVibration:
      SoundSwitches::Toggle(static_cast<SoundSwitches::Switch>(id - kSound), ClassName());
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
