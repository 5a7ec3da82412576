// Every text a player reads stands out from the art under it: the lobby, every scene of
// the scene table, the table while waiting, in play and at the result, and every
// message box type, each measured by LegibilityCheck.h. Failing texts are named by
// their string and screen. Pictures go to <build>/render-out/legible_*.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fstream>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "app/VXSceneIds.h"
#include "framework/Clock.h"
#include "framework/StringUtil.h"
#include "gfx/GLSurface.h"
#include "media/GameNotify.h"
#include "media/GameSharedImage.h"
#include "framework/Paths.h"
#include "platform/GameContacts.h"
#include "modes/GameSceneLayer.h"
#include "modes/lobby/GameModeLobby.h"
#include "modes/play/GameModePlay.h"
#include "render/LegibilityCheck.h"
#include "render/SharedImageKit.h"
#include "render/TexRenderEnv.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneTable.h"
#include "scenes/GameScene_manager.h"
#include "net/messages/VXBlockMessages.h"
#include "scenes/VXScene_friend.h"
#include "scenes/VXScene_game.h"
#include "unit/app/TempFolders.h"
#include "ui/GLScrollBox.h"

namespace {

using legibility::Finding;

uint32_t g_now = 1000000;
uint32_t Now() { return g_now; }

std::string Report(const std::vector<Finding>& findings) {
  std::ostringstream os;
  for (const Finding& f : findings) os << "\n  " << f;
  return os.str();
}

void FillCream() { GLSurface::Instance()->FillRect(0, 0, 0, 1280, 720, 1.0f, 0.96f, 0.84f, 1.0f, 0, 0, 0, 0); }

// The checker itself, on flat art: it must see white or yellow on cream, accept dark
// text and the fonts' halo around light text, and leave out what a clip hides.
class LegibilityCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!texrender::EnsureContext()) GTEST_SKIP() << "no GL context on the offscreen driver";
    texrender::InFolder(texrender::FontFolder(), [] { GLSurface::Instance()->Initialize(0, nullptr); });
    font = GLSurface::Instance()->Font(0);
    ASSERT_NE(font, nullptr);
  }
  GLFont* font = nullptr;
};

TEST_F(LegibilityCheckTest, FindsPaleTextOnCreamAndPassesDarkOrHaloedText) {
  const float white[4] = {1, 1, 1, 1};
  const float navy[4] = {0.05f, 0.12f, 0.35f, 1};
  const float yellow[4] = {1.0f, 0.9f, 0.3f, 1};
  struct Case {
    const char* name;
    const float* colour;
    bool haloed;
    int size;
    bool fails;
  } cases[] = {
      {"white", white, false, 24, true},   {"yellow", yellow, false, 24, true}, {"navy", navy, false, 24, false},
      {"navy small", navy, false, 10, false}, {"white haloed", white, true, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<legibility::Text> drawn;
    const auto findings = legibility::Check(
        "cream",
        [&] {
          FillCream();
          font->SetFaceSize(c.size);
          font->m_halo[3] = c.haloed ? 0.9f : 0.0f;
          font->DrawText("ข้อความ Sample", GLFont::kAlignVCentre, GLTextBox{100, 100, 700, 160}, c.colour);
          font->m_halo[3] = 0.9f;
        },
        &drawn);
    EXPECT_EQ(findings.size(), c.fails ? 1u : 0u) << Report(findings);
    if (c.fails && !findings.empty()) EXPECT_EQ(findings[0].text, "ข้อความ Sample");
    // The halo's four passes are told apart from the text; dark text has none.
    EXPECT_EQ(drawn.size(), c.haloed ? 5u : 1u);
  }
}

TEST_F(LegibilityCheckTest, SmallTextNeedsMoreContrastThanLargeAndClippedTextIsLeftOut) {
  // Mid grey on cream: about 3.4:1, enough for large text only.
  const float grey[4] = {0.45f, 0.45f, 0.45f, 1};
  for (int size : {12, 24}) {
    const auto findings = legibility::Check("grey " + std::to_string(size), [&] {
      FillCream();
      font->SetFaceSize(size);
      font->DrawText("Grey text", 0, GLTextBox{100, 100, 700, 160}, grey);
    });
    EXPECT_EQ(findings.size(), size < legibility::kLargeBoldSize ? 1u : 0u) << Report(findings);
  }
  const float white[4] = {1, 1, 1, 1};
  const auto clipped = legibility::Check("clipped", [&] {
    FillCream();
    GLWindowScreen::Instance()->PushClip(800, 0, 1280, 720);
    font->SetFaceSize(24);
    font->DrawText("Hidden by the clip", 0, GLTextBox{100, 100, 700, 160}, white);
    GLWindowScreen::Instance()->PopClip();
  });
  EXPECT_TRUE(clipped.empty()) << Report(clipped);
}

TEST_F(LegibilityCheckTest, ALightCaptionHalfOnAGlossBandFailsAndOnTheBodyPasses) {
  // A button plate: a mid-blue body with a pale band over its upper half, as the plates
  // of the shared art are glossed.
  const float white[4] = {1, 1, 1, 1};
  auto plate = [] {
    GLSurface* s = GLSurface::Instance();
    s->FillRect(0, 0, 0, 1280, 720, 0.05f, 0.08f, 0.2f, 1.0f, 0, 0, 0, 0);
    s->FillRect(0, 100, 100, 700, 200, 0.13f, 0.3f, 0.62f, 1.0f, 0, 0, 0, 0);
    s->FillRect(0, 100, 100, 700, 150, 0.62f, 0.74f, 0.92f, 1.0f, 0, 0, 0, 0);
  };
  struct Case {
    const char* name;
    GLTextBox box;
    bool fails;
  } cases[] = {
      {"across the band's edge", GLTextBox{100, 125, 700, 175}, true},
      {"on the body", GLTextBox{100, 155, 700, 198}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto findings = legibility::Check("plate", [&] {
      plate();
      font->SetFaceSize(24);
      font->DrawText("ไอเทม Items", GLFont::kAlignCentre | GLFont::kAlignVCentre, c.box, white);
    });
    ASSERT_EQ(findings.size(), c.fails ? 1u : 0u) << Report(findings);
    if (c.fails) EXPECT_TRUE(findings[0].against_art) << Report(findings);
  }
}

// The real screens with the kit's art and font.
class LegibleScreens : public texrender::KitScreensTest {
 protected:
  void SetUp() override {
    KitScreensTest::SetUp();
    if (IsSkipped()) return;
    g_now = 1000000;
    SetTickSource(&Now);
    GameSharedData* d = GameSharedData::Instance();
    d->m_sound_on = 0;
    CopyFixedText(reinterpret_cast<char*>(d->m_user_info + kUserNickname), 50, "สมชาย Somchai");
    d->SetUser64(kUserChips, 1234567);
    d->SetUser32(kUserLevel, 7);
    d->SetUser32(kUserExperience, 9000);
  }
  void TearDown() override {
    KitScreensTest::TearDown();
    SetTickSource(nullptr);
  }

  // Checks one screen and keeps its picture.
  // With TOLVAN_LEGIBILITY_FIGURES set to part of a screen's name, the figures of every
  // text of the screens named so are printed.
  void Check(const std::string& screen, const std::function<void()>& draw, const std::function<void()>& under = {}) {
    texrender::Frame whole;
    std::vector<legibility::Measure> measured;
    const auto findings = legibility::Check(screen, draw, nullptr, &whole, under, &measured, straddle_gate);
    const char* figures = std::getenv("TOLVAN_LEGIBILITY_FIGURES");
    if (figures && *figures && screen.find(figures) != std::string::npos)
      for (const legibility::Measure& m : measured)
        std::printf("%s: \"%s\" (size %d, %d glyphs) %.2f:1 with the halo, %.2f:1 against the art%s\n", screen.c_str(),
                    m.text.c_str(), m.size, m.glyphs, m.with_halo, m.art, m.straddles ? ", straddling" : "");
    texrender::SavePng(whole, texrender::OutDir() + "/legible_" + screen + ".png");
    failing.insert(failing.end(), findings.begin(), findings.end());
  }

  // Shows one page of the friend scene, checks it, and closes the scene again.
  void CheckFriendPage(VXScene_friend* friends, int page, const std::string& screen) {
    friends->Show(1, page);
    g_now += GameScene::kFadeMs + 1;
    friends->Update();
    g_now += 10;
    friends->Update();
    Check(screen, [&] { friends->Draw(); });
    friends->Show(0, 0);
    g_now += GameScene::kFadeMs + 1;
    friends->Update();
  }

  std::vector<Finding> failing;
  bool straddle_gate = true;
};

TEST_F(LegibleScreens, LobbyAndEveryScene) {
  GameModeLobby lobby;
  texrender::InFolder(kit.folder, [&] { ASSERT_EQ(lobby.LoadResources(), 1); });
  GameSharedData* d = GameSharedData::Instance();
  d->m_unread_mail = 3;
  d->m_friend_requests = 12;
  Check("lobby", [&] { lobby.Draw(); });
  // The lobby's notice popup, faded in.
  ASSERT_TRUE(lobby.notice_popup.Loaded());
  lobby.notice_popup.SetCounts(2, 1);
  lobby.popup_state = 1;
  lobby.popup_time = g_now - LobbyNoticePopup::kFadeMs;
  Check("lobby_notice_popup", [&] { lobby.Draw(); });
  lobby.popup_state = 0;

  // Every scene the scene table builds, over the lobby, faded in and opened.
  GameScene_manager* manager = GameScene_manager::Get_Instance();
  texrender::InFolder(kit.folder, [&] { ASSERT_EQ(manager->Create_Scenes(), 1); });
  int checked = 0;
  constexpr int kPages = 3;
  for (int id = 0; id < kSceneCount; ++id) {
    GameScene* scene = manager->Scene(id);
    if (!scene) {
      EXPECT_EQ(SceneInfo(id)->make, nullptr) << "scene " << id << " has a factory but was not created";
      continue;
    }
    // Its first pages (the shop's and the friend scene's tabs, the settings' panels).
    for (int page = 0; page < kPages; ++page) {
      scene->Show(1, page);
      g_now += GameScene::kFadeMs + 1;
      scene->Update();
      g_now += 10;
      scene->Update();
      Check(
          std::string(scene->ClassName()) + (page ? "_page" + std::to_string(page) : ""), [&] { scene->Draw(); },
          [&] {
            if (!scene->opaque) lobby.Draw();
          });
      scene->Show(0, 0);
      g_now += GameScene::kFadeMs + 1;
      scene->Update();
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);

  // The room list's plates on both tabs, lit and plain, with and without a badge.
  if (auto* rooms = static_cast<VXScene_game*>(manager->Scene(kSceneGame))) {
    for (int tab = 0; tab < 2; ++tab) {
      GLScrollBox list;
      list.Setup(0, VXScene_game::kListTop, 1280, VXScene_game::kListBottom);
      list.SetVertical(0);
      const int32_t stakes[4] = {500, 10000, 2500000, 50};
      const int32_t badges[4] = {200, 0, 400, 300};
      for (int i = 0; i < 4; ++i) {
        VXRoomEntry r;
        r.stake = stakes[i];
        r.badge = badges[i];
        r.players[tab][0] = 3 * i;
        r.players[tab][1] = 120;
        list.AddItem(new VXButton_room(tab, 1000, r, i % 2 == 0));
      }
      rooms->Show(1, tab);
      g_now += GameScene::kFadeMs + 1;
      rooms->Update();
      Check("room_plates_tab" + std::to_string(tab), [&] { list.Draw(); }, [&] { rooms->Draw(); });
      rooms->Show(0, 0);
      g_now += GameScene::kFadeMs + 1;
      rooms->Update();
    }
  }
  GameScene_manager::DestroyInstance();
  lobby.ReleaseResources();
  EXPECT_TRUE(failing.empty()) << failing.size() << " texts too faint:" << Report(failing);
}

// The friend scene's page of blocked players: nobody blocked (its line), and rows (names
// in Thai and Latin, one too long for its space, and one with no nickname).
TEST_F(LegibleScreens, TheBlockedPlayersPage) {
  GameSharedData* d = GameSharedData::Instance();
  d->SetUser32(kUserLanguage, 1);  // the Thai edition of the page's own texts
  GameScene_manager* manager = GameScene_manager::Get_Instance();
  texrender::InFolder(kit.folder, [&] { ASSERT_EQ(manager->Create_Scenes(), 1); });
  auto* friends = static_cast<VXScene_friend*>(manager->Scene(kSceneFriend));
  ASSERT_NE(friends, nullptr);
  auto show = [&](const std::string& screen) { CheckFriendPage(friends, VXScene_friend::kBlockedPage, screen); };
  d->m_blocks.Clear();
  show("VXScene_friend_blocked_none");
  const char* names[][2] = {{"Q0000000000000001", "สมชาย ใจดี"},
                            {"Q0000000000000002", "Anong Wattana"},
                            {"Q0000000000000003", "นางสาวมาลีวรรณ ศรีสุขสวัสดิ์ Maleewan Srisuksawat"},
                            {"Q0000000000000004", ""}};
  for (const auto& n : names) {
    VXMsg_block_reply r;
    r.result = VX_BLOCK_DONE;
    r.player.SetAccountId(n[0]);
    r.player.SetNickname(n[1]);
    d->m_blocks.ApplyBlock(r);
  }
  show("VXScene_friend_blocked_rows");
  d->m_blocks.Clear();
  GameScene_manager::DestroyInstance();
  EXPECT_TRUE(failing.empty()) << failing.size() << " texts too faint:" << Report(failing);
}

// The friend scene's invitation page, which shows the player's contacts: without any
// (its explanation and the chooser button), with rows (names in Thai and Latin, a name
// too long for its space), and with everybody invited.
TEST_F(LegibleScreens, TheInvitationPage) {
  testing_support::TempFolders folders;
  GameSharedData* d = GameSharedData::Instance();
  d->SetUser32(kUserLanguage, 1);  // the Thai edition of the page's own texts
  GameScene_manager* manager = GameScene_manager::Get_Instance();
  texrender::InFolder(kit.folder, [&] { ASSERT_EQ(manager->Create_Scenes(), 1); });
  auto* friends = static_cast<VXScene_friend*>(manager->Scene(kSceneFriend));
  ASSERT_NE(friends, nullptr);
  auto show = [&](const std::string& screen) { CheckFriendPage(friends, VXScene_friend::kInvitePage, screen); };
  show("VXScene_friend_invite_none");
  EnsureDir(folders.data);
  std::ofstream(GameContacts::StorePath(), std::ios::binary)
      << "BEGIN:VCARD\r\nFN:สมชาย ใจดี\r\nTEL:081-234-5678\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nFN:Anong Wattana\r\nTEL:+66 89 765 4321\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nFN:นางสาวมาลีวรรณ ศรีสุขสวัสดิ์ Maleewan Srisuksawat (ที่ทำงาน)\r\n"
         "TEL:02 123 4567\r\nEND:VCARD\r\n";
  show("VXScene_friend_invite_rows");
  for (const char* phone : {"0812345678", "+66897654321", "021234567"}) d->AddPhone(phone, 0, false);
  show("VXScene_friend_invite_all");
  GameScene_manager::DestroyInstance();
  d->LoadPhoneBook();  // without an account: empties the list again
  EXPECT_TRUE(failing.empty()) << failing.size() << " texts too faint:" << Report(failing);
}

TEST_F(LegibleScreens, TableWaitingInPlayAndResult) {
  auto* play = new GameModePlay();
  texrender::InFolder(kit.folder, [&] { ASSERT_EQ(play->view.LoadArt(), 1); });
  const char* names[4] = {"สมชาย", "Malee", "Own seat", "นิรันดร์"};
  auto seat_all = [&](int ready) {
    for (int s = 0; s < 4; ++s) {
      delete play->model.players[s];
      auto* p = new GameVXPlayer();
      std::snprintf(reinterpret_cast<char*>(p->profile), 30, "NV%08d", s + 1);
      CopyFixedText(reinterpret_cast<char*>(p->profile + 30), 50, names[s]);
      p->seat.SetSeat(s);
      p->seat.SetReady(ready);
      p->seat.SetTurnStart(GetTickMs() - 6000);
      play->model.players[s] = p;
    }
  };
  play->model.my_seat = 2;
  play->model.room.SetTurnSeconds(20);
  play->model.turn.SetHostSeat(0);

  // Waiting: the rules panel and the ready plates, the host's among them.
  play->model.room.SetTableState(1);
  seat_all(2);
  play->model.players[1]->seat.SetReady(1);
  Check("table_waiting", [&] { play->Draw(); });

  // In play: hands, stock count, names.
  play->model.room.SetTableState(2);
  play->model.turn.SetTurnSeat(3);
  play->model.stock_used = 31;
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < (s == 2 ? 9 : 7); ++i) {
      auto* c = new VXType_card();
      c->code = (7 * s + i) % 52;
      play->model.players[s]->hand.Add_Card(c);
    }
  Check("table_in_play", [&] { play->Draw(); });

  // The result panel.
  play->model.room.SetTableState(3);
  for (int s = 0; s < 4; ++s) {
    GameVXPlayer* p = play->model.players[s];
    p->seat.SetMinusPoints(20 + s);
    p->seat.SetPlusPoints(50);
    p->seat.SetSettlement(s == 0 ? 1500 : -750);
    play->model.result_total[s] = 30 - 15 * s;
    play->model.result_order[s] = s;
  }
  play->view.panel_state[1] = 1;
  play->view.panel_time[1] = GetTickMs() - 1000;
  Check("table_result", [&] { play->Draw(); });
  play->model.room.SetTableState(4);
  play->view.panel_state[1] = 0;
  play->view.panel_state[2] = 1;
  play->view.panel_time[2] = GetTickMs() - 1000;
  Check("table_ranking", [&] { play->Draw(); });

  play->view.ReleaseArt();
  delete play;
  EXPECT_TRUE(failing.empty()) << failing.size() << " texts too faint:" << Report(failing);
}

TEST_F(LegibleScreens, EveryMessageBoxType) {
  GameNotify* notify = GameNotify::Instance();
  notify->Initialize();
  const char* messages[GameNotify::kBoxTypes] = {
      "ไม่สามารถเชื่อมต่ออินเทอร์เน็ตได้ กรุณาตรวจสอบการเชื่อมต่อแล้วลองใหม่อีกครั้ง",
      "มีข้อผิดพลาดเกิดขึ้น\nข้อผิดพลาด โค้ด (12)",
      "ได้รับ 50 รูบี้",
      "ได้รับ 10,000 ชิป",
      "อันดับ 2\nรางวัล :1,500,000 ชิป",
      "ได้รับไอเทม",
      "ชิปไม่เพียงพอ",
      "เลื่อนเลเวล 10 สำเร็จ\nรูบี้ : 3",
      "ชิปไม่เพียงพอ"};
  for (int type = 0; type < GameNotify::kBoxTypes; ++type) {
    for (int two = 0; two < (type == 0 ? 2 : 1); ++two) {
      auto* r = new NotifyRecord();
      r->type = type;
      r->two_buttons = two;
      CopyFixedText(r->title, sizeof(r->title), type == 1 || type == 7 ? "" : "Tolvan");
      CopyFixedText(r->message, sizeof(r->message), messages[type]);
      if (type == 4) r->number = 2;
      ASSERT_EQ(notify->QueueBox(r), 1);
      notify->Update();
      g_now += GameNotify::kTransitionMs;
      Check("box_" + std::to_string(type) + (two ? "_two" : ""), [&] {
        GLSurface::Instance()->FillRect(0, 0, 0, 1280, 720, 0.5f, 0.5f, 0.5f, 1.0f, 0, 0, 0, 0);
        notify->Draw();
      });
      notify->CloseCurrent();
      g_now += GameNotify::kTransitionMs;
      notify->Update();
    }
  }
  GameNotify::DestroyInstance();
  EXPECT_TRUE(failing.empty()) << failing.size() << " texts too faint:" << Report(failing);
}

}  // namespace
