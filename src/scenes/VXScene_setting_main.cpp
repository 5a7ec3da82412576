#include "scenes/VXScene_setting_main.h"

#include <cstring>
#include <string>

#include "app/GameLogic.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "framework/Log.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "scenes/SoundSwitches.h"
#include "ui/GLButtonImage.h"
#include "scenes/SceneColours.h"

namespace {

using S = VXScene_setting_main;
constexpr const char* kPages[3] = {"help.htm", "faq.htm", "cs.htm"};

constexpr auto kLayout = Join(SoundSwitches::PanelRows(S::kSound, S::kMusic, S::kVibration),
                              std::array{
                                  // The menu buttons are dark: light labels.
                                  Button(S::kHelp, "btn_popup_menu.png", 829, 263, 57, 22, LabelStyle::kLight),
                                  Button(S::kFaq, "btn_popup_menu.png", 829, 355, 56, 22, LabelStyle::kLight),
                                  Button(S::kCentre, "btn_popup_menu.png", 829, 448, 58, 22, LabelStyle::kLight),
                                  // The language row, between the pages and the logout;
                                  // its labels are the languages' own names.
                                  Button(S::kThai, "btn_s_y.png", 825, 535),
                                  Button(S::kKorean, "btn_s_y.png", 975, 535),
                                  Button(S::kLogout, "btn_b_y.png", 856, 588, 59, 24),
                                  Close("btn_close_b.png", 1177, 10),
                                  // Under the title: the row above the logout holds the language choice.
                                  Text(S::kIdText, 970, 82, 20, GLFont::kAlignCentre | GLFont::kAlignVCentre, kWhite),
                              });

constexpr int kLabelSize = 22;

}  // namespace

VXScene_setting_main::VXScene_setting_main() : GameScene(kSceneSettingMain, kLayout) {}

int VXScene_setting_main::BuildWidgets() {
  m_switches.Bind(*this);
  // Each language is named in its own script whatever the current one is.
  if (GLButtonImage* b = ButtonOf(kThai)) b->SetLabel("ไทย", kLabelSize, 5);
  if (GLButtonImage* b = ButtonOf(kKorean)) b->SetLabel("한국어", kLabelSize, 5);
  return 1;
}

void VXScene_setting_main::OnShown() {
  RefreshSwitches();
  SetText(kIdText, FormatString("ID : %s", GameSharedData::Instance()->OwnAccountId().c_str()));
}

GLButtonImage* VXScene_setting_main::LanguageButton(int edition) const {
  if (edition == kLanguageEditionThai) return ButtonOf(kThai);
  if (edition == kLanguageEditionKorean) return ButtonOf(kKorean);
  return nullptr;
}

void VXScene_setting_main::ChooseLanguage(int edition) {
  if (edition == LoadedLanguageEdition()) return;
  Log(LOG_TRACE, "%s::OnClick| language %s", ClassName(), LanguageEditionName(edition));
  GameSharedData::Instance()->SetLanguage(edition);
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
    case kThai:
      ChooseLanguage(kLanguageEditionThai);
      return;
    case kKorean:
      ChooseLanguage(kLanguageEditionKorean);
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
  d->SetAccount(d->AccountType(), d->OwnAccountId().c_str());
  d->SetAutoLogin(0);
  d->Load();
  Close();
}


void VXScene_setting_main::DrawOverWidgets() {
  // The language in use: a white ring around its button, on the dark panel (the rows
  // above and below leave 5 and 3 units of room).
  GLSurface* surface = GLSurface::InstanceIfAny();
  const GLButtonImage* chosen = LanguageButton(LoadedLanguageEdition());
  if (!surface || !chosen) return;
  const GLButton::Rect r = chosen->GetFrameRect();
  surface->DrawRoundRect(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2, 14, 12, 2.5f, 0, 0, 0, 0, 1.0f, 1.0f, 1.0f,
                         1.0f);
}
