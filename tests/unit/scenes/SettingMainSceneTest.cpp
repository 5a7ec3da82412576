// The lobby's settings panel: each switch inverts its setting, writes it to the
// settings file and tells the sound hooks at once; the switch pictures follow the
// settings when the panel is shown and after every change; the page buttons open the
// web pages and the logout clears the saved account.
#include <string>
#include <utility>
#include <vector>

#include "app/CRegistry.h"
#include "app/GameHooks.h"
#include "app/LanguageMessages.h"
#include "net/messages/VXType_user_info.h"
#include "scenes/VXScene_setting_main.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

// Records the switch notices the settings give the sound system.
class SwitchSound : public RecordingSound {
 public:
  void OnMusicSwitch(bool on) override { calls.push_back(on ? "music on" : "music off"); }
  void OnEffectsSwitch(bool on) override { calls.push_back(on ? "effects on" : "effects off"); }
  std::vector<std::string> calls;
};

class PlatformRecorder : public IPlatformHooks {
 public:
  int Execute(int command, int, int, const char* text1, const char*, int) override {
    commands.emplace_back(command, text1 ? text1 : "");
    return 1;
  }
  std::vector<std::pair<int, std::string>> commands;
};

class SettingMainSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    GameHooks h;
    h.sound = &switch_sound;
    h.notices = &notices;
    h.services = &services;
    h.platform = &platform;
    logic->SetHooks(h);
    ASSERT_EQ(scene.Create(kSceneSettingMain, 0), 1);
    scene.Start();
  }
  void TearDown() override {
    scene.Cleanup();
    SceneFixture::TearDown();
  }
  void Open() {
    scene.Show(1, 0);
    Advance(250);
    scene.Update();
    ASSERT_TRUE(scene.IsReady());
  }
  void Click(GLButtonImage* b) {
    ASSERT_NE(b, nullptr);
    // At its centre: the stand-in pictures are larger than the art, so the corners of
    // close rows overlap.
    const int x = (b->m_left + b->m_right) / 2, y = (b->m_top + b->m_bottom) / 2;
    scene.OnTouchDown(0, x, y);
    scene.OnTouchUp(0, x, y);
    Advance(600);  // past the buttons' click interval
  }
  static int32_t Stored(const char* name) {
    int32_t v = -1;
    EXPECT_EQ(CRegistry::ReadInt(name, &v), 1) << name;
    return v;
  }
  // The picture a switch shows: the texture of the on or the off image.
  static GLTexture* Picture(const char* name) {
    for (int slot = 0; slot < GameSharedImage::kSlotCount; ++slot)
      if (std::string(GameSharedImage::SlotName(slot)) == name) return GameSharedImage::Instance()->Image(slot);
    return nullptr;
  }
  static GLTexture* Shown(GLButtonImage* b) { return b->Image(); }

  SwitchSound switch_sound;
  PlatformRecorder platform;
  VXScene_setting_main scene;
};

TEST_F(SettingMainSceneTest, EachSwitchInvertsItsSettingStoresItAndTellsTheSoundAtOnce) {
  struct Case {
    const char* value;
    int32_t GameSharedData::*field;
    GLButtonImage* (VXScene_setting_main::*button)() const;
    const char* off_call;  // what the sound hears when it goes off ("" for none)
    const char* on_call;
  };
  const Case cases[] = {
      {"sound_bg_on", &GameSharedData::m_sound_bg_on, &VXScene_setting_main::MusicSwitch, "music off", "music on"},
      {"sound_on", &GameSharedData::m_sound_on, &VXScene_setting_main::SoundSwitch, "effects off", "effects on"},
      {"vibrator_on", &GameSharedData::m_vibrator_on, &VXScene_setting_main::VibrationSwitch, "", ""},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    data->*c.field = 1;
    switch_sound.calls.clear();
    Click((scene.*c.button)());
    EXPECT_EQ(data->*c.field, 0);
    EXPECT_EQ(Stored(c.value), 0);
    Click((scene.*c.button)());
    EXPECT_EQ(data->*c.field, 1);
    EXPECT_EQ(Stored(c.value), 1);
    std::vector<std::string> want;
    if (*c.off_call) want = {c.off_call, c.on_call};
    EXPECT_EQ(switch_sound.calls, want);
  }
}

TEST_F(SettingMainSceneTest, MusicSwitchPlaysTheClickAndStopsOnlyTheMusic) {
  // With effects on the switch clicks like every button; it tells the sound only about
  // the music, and the panel stays for further changes.
  data->m_sound_on = 1;
  data->m_sound_bg_on = 1;
  Open();
  Click(scene.MusicSwitch());
  EXPECT_EQ(switch_sound.effects, std::vector<int>{2});
  EXPECT_EQ(switch_sound.calls, std::vector<std::string>{"music off"});
  EXPECT_TRUE(scene.IsShow());
}

TEST_F(SettingMainSceneTest, SwitchPicturesFollowTheSettingsOnShowAndAfterEachChange) {
  data->m_sound_on = 0;
  data->m_sound_bg_on = 1;
  data->m_vibrator_on = 0;
  Open();
  EXPECT_EQ(Shown(scene.SoundSwitch()), Picture("btn_sound_off.png"));
  EXPECT_EQ(Shown(scene.MusicSwitch()), Picture("btn_sound_bg_on.png"));
  EXPECT_EQ(Shown(scene.VibrationSwitch()), Picture("btn_vibration_off.png"));
  Click(scene.MusicSwitch());
  EXPECT_EQ(Shown(scene.MusicSwitch()), Picture("btn_sound_bg_off.png"));
  Click(scene.SoundSwitch());
  EXPECT_EQ(Shown(scene.SoundSwitch()), Picture("btn_sound_on.png"));

  // Changed elsewhere while hidden: the next show catches up.
  scene.Close();
  Advance(300);
  scene.Update();
  data->m_vibrator_on = 1;
  Open();
  EXPECT_EQ(Shown(scene.VibrationSwitch()), Picture("btn_vibration_on.png"));
}

TEST_F(SettingMainSceneTest, PageButtonsOpenTheirWebPages) {
  std::snprintf(data->m_web_base, sizeof(data->m_web_base), "%s", "http://web.example:8080");
  Open();
  for (int i = 0; i < 3; ++i) Click(scene.PageButton(i));
  const std::vector<std::pair<int, std::string>> want = {
      {1, "http://web.example:8080/web_content/help.htm"},
      {1, "http://web.example:8080/web_content/faq.htm"},
      {1, "http://web.example:8080/web_content/cs.htm"},
  };
  EXPECT_EQ(platform.commands, want);
}

TEST_F(SettingMainSceneTest, LogoutLeavesForTheLoginAndClearsTheSavedAccount) {
  // The panel belongs to the lobby.
  logic->SetNextMode(&lobby, 0);
  logic->ChangeMode(&lobby, 0, 0);
  logic->m_mode_next = nullptr;
  data->SetAccount(1, "QS000123");
  data->SetAutoLogin(1);
  Open();
  Click(scene.LogoutButton());
  ASSERT_FALSE(platform.commands.empty());
  EXPECT_EQ(platform.commands.front().first, 18);
  EXPECT_EQ(logic->m_mode_next, &login);
  EXPECT_EQ(Stored("auto_login"), 0);
  char id[31] = "unchanged";
  EXPECT_EQ(CRegistry::ReadString("account_id", id, sizeof(id)), 1);
  EXPECT_STREQ(id, "");
  EXPECT_EQ(data->m_auto_login, 0);
  EXPECT_EQ(scene.view_state, GameScene::kFadingOut);
}

// The language buttons override the system's language: the choice is stored, the texts
// change at once (a layout button's label on the scene's next frame), and the stored
// choice is what the next start reads. Choosing the language already in use changes
// nothing.
TEST_F(SettingMainSceneTest, LanguageChoiceIsStoredAndTakesEffectAtOnce) {
  auto label = [](GLButtonImage* b) { return std::wstring(b->m_label); };
  data->SetUser32(kUserLanguage, kLanguageEditionThai);
  InitLanguageMessages(kLanguageEditionThai);
  Open();
  scene.Draw();
  EXPECT_EQ(label(scene.LogoutButton()), L"ล็อกเอ้าท์");
  EXPECT_EQ(label(scene.LanguageButton(kLanguageEditionThai)), L"ไทย");
  EXPECT_EQ(label(scene.LanguageButton(kLanguageEditionKorean)), L"한국어");

  Click(scene.LanguageButton(kLanguageEditionKorean));
  char stored[8] = "";
  EXPECT_EQ(CRegistry::ReadString("language", stored, sizeof(stored)), 1);
  EXPECT_STREQ(stored, "ko");
  EXPECT_EQ(LoadedLanguageEdition(), kLanguageEditionKorean);
  EXPECT_EQ(data->GetUser32(kUserLanguage), kLanguageEditionKorean);
  EXPECT_STREQ(LangMessage(55), "설정");
  EXPECT_TRUE(scene.IsShow()) << "the panel stays open in the new language";
  scene.Draw();
  EXPECT_EQ(label(scene.LogoutButton()), L"로그아웃");
  EXPECT_EQ(label(scene.PageButton(0)), L"도움말");
  // The languages keep their own names.
  EXPECT_EQ(label(scene.LanguageButton(kLanguageEditionThai)), L"ไทย");

  // Again on the chosen one: the table is not made again.
  const int generation = LanguageMessagesGeneration();
  Click(scene.LanguageButton(kLanguageEditionKorean));
  EXPECT_EQ(LanguageMessagesGeneration(), generation);

  // The next start reads the stored choice.
  InitLanguageMessages(kLanguageEditionThai);
  data->Load();
  EXPECT_EQ(LoadedLanguageEdition(), kLanguageEditionKorean);

  // And back to Thai.
  Click(scene.LanguageButton(kLanguageEditionThai));
  EXPECT_EQ(CRegistry::ReadString("language", stored, sizeof(stored)), 1);
  EXPECT_STREQ(stored, "th");
  scene.Draw();
  EXPECT_EQ(label(scene.LogoutButton()), L"ล็อกเอ้าท์");
  InitLanguageMessages(kLanguageEditionThai);
}

TEST_F(SettingMainSceneTest, RegisteredInTheSceneManager) {
  GameScene_manager* manager = GameScene_manager::Get_Instance();
  manager->Create_Scenes();
  GameScene* s = manager->Scene(kSceneSettingMain);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->ClassName(), "VXScene_setting_main");
}

}  // namespace
}  // namespace scene_test
