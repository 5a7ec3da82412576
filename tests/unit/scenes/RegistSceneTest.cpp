// The registration scene: the avatar zones, what confirm sends (byte for byte), that an
// empty name sends nothing, and that it waits for the server: a refusal keeps it open
// with a notice, an acceptance stores the account and leads on to the lobby.
#include <SDL.h>

#include <cstring>
#include <string>

#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"
#include "modes/GameSceneLayer.h"
#include "scenes/VXScene_regist.h"
#include "ui/CImeBox.h"
#include "ui/GLInputText.h"
#include "ui/ImeFocusHolder.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

// Confirm button and name field as the scene places them (images of 100 x 60 units).
constexpr int kConfirmX = 530, kConfirmY = 620;
constexpr int kNameX = 500, kNameY = 200;

// Each test starts with the registration scene created, started and shown on the first session,
// marked connected and logged in. The scene is then advanced 250 ms and updated once, so IsReady
// holds before any tap.
class RegistSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    session = sessions[0];
    session->connected = true;
    session->logged_in = true;
    // Create returning 1 means success; the ASSERT stops the setup so that no test runs on a scene
    // that failed to build.
    ASSERT_EQ(scene.Create(kSceneRegist, 0), 1);
    scene.Start();
    scene.Show(1, 0);
    Advance(250);
    scene.Update();
    ASSERT_TRUE(scene.IsReady());
  }
  void TearDown() override {
    // The scene is cleaned up before the base fixture is torn down, which reverses the order used
    // in SetUp.
    scene.Cleanup();
    SceneFixture::TearDown();
  }
  void Tap(int x, int y) {
    scene.OnTouchDown(0, x, y);
    scene.OnTouchUp(0, x, y);
    Advance(600);  // past the buttons' click interval
  }
  // Types into the field as the window's text events do.
  void Type(const char* text) {
    // The field is tapped first so that it is the one the text event lands in.
    Tap(kNameX, kNameY);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // snprintf cuts the text to the event's fixed buffer and always ends it with a terminator.
    std::snprintf(e.text.text, sizeof(e.text.text), "%s", text);
    ASSERT_TRUE(HandleWindowMessage(e));
  }
  void Confirm() { Tap(kConfirmX, kConfirmY); }
  // Only registration packets are kept, so any other traffic on the session does not count.
  std::vector<Packet> SentRegistrations() const {
    std::vector<Packet> r;
    for (const Packet& p : session->sent)
      if (p.id == VX_PROTOCOL_REGIST) r.push_back(p);
    return r;
  }
  // Builds the server's answer: a 32-bit result, then, only for an acceptance, a kUserInfoSize
  // block. The block holds an id in its first 30 bytes and the nickname from byte 30, up to 50
  // bytes including the terminator.
  static Packet Reply(int32_t ok, const char* nickname = nullptr) {
    Packet p(VX_PROTOCOL_REGIST);
    p.WriteInt32(ok);
    if (ok) {
      uint8_t block[kUserInfoSize] = {};
      std::snprintf(reinterpret_cast<char*>(block), 30, "%s", "QS000123");
      std::snprintf(reinterpret_cast<char*>(block) + 30, 50, "%s", nickname);
      p.WriteBytes(block, sizeof(block));
    }
    return p;
  }

  VXScene_regist scene;
  ReplySession* session = nullptr;
  // This is static because the scene source is a captureless lambda turned into a function pointer
  // by the unary plus, and such a lambda cannot reach the fixture.
  static inline GameMode* s_scene = nullptr;
};

// Each case pairs a release point with the expected avatar, or -1 for none. The points sit one
// unit either side of a zone edge: at y 400, x 452 picks nothing and 453 picks avatar 0, so zone 0
// spans x 453 to 593 and zone 1 spans x 685 to 825.
TEST(RegistAvatarZones, AReleaseNearAnAvatarPicksIt) {
  struct Case {
    int x, y, avatar;
  };
  const Case cases[] = {
      {453, 400, 0},  {452, 400, -1}, {523, 400, 0},  {593, 400, 0},  {594, 400, -1}, {684, 400, -1},
      {685, 400, 1},  {755, 400, 1},  {825, 400, 1},  {826, 400, -1}, {523, 356, 0},  {523, 355, -1},
      {755, 496, 1},  {755, 497, -1},
  };
  // AvatarAt is static, so the zones are checked without building a scene.
  for (const Case& c : cases) EXPECT_EQ(VXScene_regist::AvatarAt(c.x, c.y), c.avatar) << c.x << "," << c.y;
}

TEST_F(RegistSceneTest, ConfirmWithoutANameSendsNothing) {
  Confirm();
  EXPECT_TRUE(SentRegistrations().empty());
  EXPECT_EQ(ClickSounds(), 1) << "the button still clicks";
  Type("   ");
  Confirm();
  EXPECT_TRUE(SentRegistrations().empty()) << "blanks are no name";
  EXPECT_EQ(scene.view_state, 1);
  EXPECT_FALSE(scene.IsWaiting());
}

TEST_F(RegistSceneTest, ANameAndAnAvatarGoOutAsTheRegistrationRecord) {
  // A release alone, with no press, at (760, 420) falls inside zone 1.
  scene.OnTouchUp(0, 760, 420);
  EXPECT_EQ(scene.Avatar(), 1);
  EXPECT_EQ(ClickSounds(), 1) << "picking an avatar clicks";
  Type(" สมชาย ");  // Thai, with blanks around it
  Confirm();
  const std::vector<Packet> sent = SentRegistrations();
  ASSERT_EQ(sent.size(), 1u);
  const Packet& p = sent[0];
  // The expected payload is the avatar as a little-endian 32-bit 1, then the trimmed UTF-8 name
  // padded with zeros to a 50-byte field, 54 bytes in all.
  std::vector<uint8_t> want = {1, 0, 0, 0};
  const std::string name = "สมชาย";
  // The five Thai characters take 3 bytes each in UTF-8, giving 15 bytes of name and 35 bytes of
  // padding.
  want.insert(want.end(), name.begin(), name.end());
  want.resize(4 + 50, 0);
  ASSERT_EQ(p.PayloadLength(), want.size());
  EXPECT_EQ(std::vector<uint8_t>(p.payload, p.payload + p.PayloadLength()), want);
  EXPECT_TRUE(scene.IsWaiting());
  EXPECT_NE(session->reply_callback, nullptr) << "the answer comes back to the scene";

  Confirm();
  EXPECT_EQ(SentRegistrations().size(), 1u) << "one request at a time";
}

// The name holds 24 characters, Thai ones too, as far as the 50-byte wire field (with
// its terminator) allows.
TEST_F(RegistSceneTest, TheNameHoldsTwentyFourCharactersWithinTheWireField) {
  // For Thai, 16 characters take 48 bytes; a 17th would need 51, over the 49 allowed. For mixed, 5
  // Thai characters (15 bytes) plus 19 'b's give 24 characters in 34 bytes.
  struct Case {
    const char* name;
    std::string typed;
    size_t chars_kept;
  } cases[] = {
      {"latin", std::string(30, 'a'), 24},
      {"thai, bounded by the field", [] {
         std::string s;
         for (int i = 0; i < 30; ++i) s += "ก";
         return s;
       }(), 16},
      {"mixed", "สมชาย" + std::string(25, 'b'), 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GLInputText* field = scene.InputOf(VXScene_regist::kName);
    ASSERT_NE(field, nullptr);
    // The field is cleared for each case so that earlier text does not add to the count.
    field->SetText("");
    field->InsertText(c.typed.c_str());  // what the window's text events do
    EXPECT_EQ(static_cast<size_t>(field->CharCount()), c.chars_kept);
    EXPECT_LE(std::strlen(field->GetText()), 49u);
  }
}

TEST_F(RegistSceneTest, EscapeDoesNotDismissTheRegistration) {
  GameSceneLayer layer;
  GameSceneLayer::SetSceneSource(+[](int id) -> GameMode* { return id == kSceneRegist ? s_scene : nullptr; });
  s_scene = &scene;
  layer.Init(kLoginSceneOrder);
  // true means the scene on top consumed the key; view_state staying 1 shows that it did not
  // close.
  EXPECT_TRUE(layer.CloseTop()) << "the key is taken by the scene on top";
  EXPECT_EQ(scene.view_state, 1);
  // The source is reset so that no later test reaches a pointer to this test's scene.
  GameSceneLayer::SetSceneSource(nullptr);
}

TEST_F(RegistSceneTest, ARefusalKeepsTheSceneWithANoticeAndAllowsAnotherTry) {
  Type("Somchai");
  Confirm();
  Packet refused = Reply(0);
  // The answer reaches the scene through the reply callback set when confirm sent the request.
  session->Answer(refused);
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(142));
  EXPECT_EQ(scene.view_state, 1);
  EXPECT_FALSE(scene.IsWaiting());
  // A second later still no lobby is queued, so the refusal started no delayed transition.
  Advance(1000);
  scene.Update();
  EXPECT_EQ(logic->NextMode(), nullptr) << "no lobby after a refusal";

  Confirm();
  EXPECT_EQ(SentRegistrations().size(), 2u);
}

TEST_F(RegistSceneTest, AnAcceptanceStoresTheAccountFadesOutAndTheLobbyFollows) {
  Type("Somchai");
  Confirm();
  Packet accepted = Reply(1, "Somchai");
  session->Answer(accepted);
  EXPECT_STREQ(reinterpret_cast<const char*>(data->m_user_info) + kUserNickname, "Somchai") << "the account block of the answer is stored";
  EXPECT_TRUE(notices.boxes.empty());
  EXPECT_EQ(scene.view_state, 2);
  // At 249 ms after the acceptance no next mode is set; at 250 ms the scene is closed (view_state
  // 0) and the lobby follows, so the hand-off comes exactly at the end of the fade.
  Advance(249);
  scene.Update();
  EXPECT_EQ(logic->NextMode(), nullptr);
  Advance(1);
  scene.Update();
  EXPECT_EQ(scene.view_state, 0);
  EXPECT_EQ(logic->NextMode(), &lobby);
}

TEST_F(RegistSceneTest, WithoutTheConnectionOrWithoutAnAnswerThePlayerIsToldAndMayTryAgain) {
  Type("Somchai");
  session->connected = false;
  // With the session disconnected, confirm sends nothing and shows notice 217 instead.
  Confirm();
  EXPECT_TRUE(SentRegistrations().empty());
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(217));

  session->connected = true;
  Confirm();
  EXPECT_TRUE(scene.IsWaiting());
  // One millisecond past kAnswerTimeoutMs the wait ends with a second notice, the scene stays
  // open, and confirm works again.
  Advance(VXScene_regist::kAnswerTimeoutMs + 1);
  scene.Update();
  EXPECT_FALSE(scene.IsWaiting());
  EXPECT_EQ(notices.boxes.size(), 2u);
  EXPECT_EQ(scene.view_state, 1);
  Confirm();
  EXPECT_EQ(SentRegistrations().size(), 2u);
}

TEST_F(RegistSceneTest, TheManagerBuildsTheRegistrationSceneAndTheLoginLayerHoldsIt) {
  GameScene_manager* m = GameScene_manager::Get_Instance();
  m->Create_Scenes();
  // dynamic_cast checks that the manager put this scene type in the registration slot, not just
  // some scene.
  ASSERT_NE(dynamic_cast<VXScene_regist*>(m->Scene(kSceneRegist)), nullptr);
  EXPECT_EQ(m->Scene(kSceneRegist)->opaque, 1);
  m->ShowScene(kSceneRegist, 0);
  EXPECT_TRUE(m->IsSceneShown(kSceneRegist));
}

}  // namespace
}  // namespace scene_test
