// The coupon popup: which codes leave (6 or 12 characters, nothing else), the request
// on the wire, and each answer: a reward's box, sound and balances (told once, by the
// popup), a refusal's message.
#include "framework/StringUtil.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"
#include "scenes/VXScene_coupon.h"
#include "ui/GLInputText.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

// Each case pairs a code with what CheckCode returns for it: 0 lets the code be sent, and any
// other value is the message index shown instead. Length is counted in characters, so the six Thai
// characters (eighteen bytes in UTF-8) pass like "ABCDEF". The empty code is refused with a
// message of its own, and every other wrong length with message 93.
TEST(CouponCode, OnlySixOrTwelveCharactersAreSent) {
  struct Case {
    const char* code;
    int refusal;
  } cases[] = {
      {"", 91},          {"ABCDE", 93},      {"ABCDEF", 0},        {"ABCDEFG", 93},
      {"ABCDEFGHIJK", 93}, {"ABCDEFGHIJKL", 0}, {"ABCDEFGHIJKLM", 93}, {"กขคงจฉ", 0},  // characters, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(VXScene_coupon::CheckCode(c.code), c.refusal) << c.code;
}

// The session is connected and logged in before the scene is created, so a valid code has
// somewhere to go. Create must return 1, and the Show, the 250 ms advance and the Update step the
// popup once before any test touches it.
class CouponSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    sessions[0]->connected = true;
    sessions[0]->logged_in = true;
    ASSERT_EQ(scene.Create(kSceneCoupon, 0), 1);
    scene.Show(1, 0);
    Advance(250);
    scene.Update();
  }
  // Types the code into the input field and presses confirm with a down and an up one pixel inside
  // the button's top-left corner, then moves the clock on by 600 ms. Pressing again while a
  // request is still pending sends nothing more.
  void Redeem(const char* code) {
    scene.InputOf(VXScene_coupon::kCode)->SetText(code);
    GLButtonImage* b = scene.ButtonOf(VXScene_coupon::kConfirm);
    scene.OnTouchDown(0, b->m_left + 1, b->m_top + 1);
    scene.OnTouchUp(0, b->m_left + 1, b->m_top + 1);
    Advance(600);
  }
  // The coupon service's success reply is six int32 values (the sub-service id, 1 for success,
  // then four zeros), then the reward as rubies int32 and chips int64, then the new balances. The
  // test expects the stored balances to come from these balance fields, not from the reward added
  // to the old values.
  static Packet Granted(int32_t rubies, int64_t chips, int32_t ruby_balance, int64_t chip_balance) {
    Packet p(VX_PROTOCOL_SERVICE);
    for (int32_t v : {static_cast<int32_t>(VX_SERVICE_COUPON), 1, 0, 0, 0, 0}) p.WriteInt32(v);
    p.WriteInt32(rubies);
    p.WriteInt64(chips);
    p.WriteInt32(ruby_balance);
    p.WriteInt64(chip_balance);
    return p;
  }
  // A refusal is three int32 values and nothing else: the sub-service id, 0 for failure, and the
  // refusal code.
  static Packet Refused(int32_t code) {
    Packet p(VX_PROTOCOL_SERVICE);
    for (int32_t v : {static_cast<int32_t>(VX_SERVICE_COUPON), 0, code}) p.WriteInt32(v);
    return p;
  }
  // Counts how many times the recorded sound effects include `index`.
  int Sounds(int index) const {
    int n = 0;
    for (int e : sound.effects) n += e == index;
    return n;
  }

  VXScene_coupon scene;
};

// Two refusals in a row each show one box with their own message, in order, and no packet reaches
// the session.
TEST_F(CouponSceneTest, ARefusedLengthSendsNothingAndSaysWhy) {
  Redeem("");
  Redeem("ABCDEFG");
  EXPECT_TRUE(sessions[0]->sent.empty());
  ASSERT_EQ(notices.boxes.size(), 2u);
  EXPECT_EQ(notices.boxes[0].text, LangMessage(91));
  EXPECT_EQ(notices.boxes[1].text, LangMessage(93));
}

// The payload is the 4-byte sub-service id followed by a 16-byte code field. "TOLVAN" is
// zero-padded inside that field, so the string read from offset 4 stops after six characters. The
// second Redeem comes while the first is pending, which is why exactly one packet is sent.
TEST_F(CouponSceneTest, ACodeGoesOutInItsSixteenByteFieldOnceWhilePending) {
  Redeem("TOLVAN");
  Redeem("TOLVAN");
  ASSERT_EQ(sessions[0]->sent.size(), 1u);
  const Packet& p = sessions[0]->sent[0];
  ASSERT_EQ(p.PayloadLength(), 4u + 16u);
  int32_t sub = 0;
  std::memcpy(&sub, p.payload, 4);
  EXPECT_EQ(sub, VX_SERVICE_COUPON);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload) + 4), "TOLVAN");
}

// A reward fades the popup out (kFadingOut), so each case shows it again first and ends with a 300
// ms step. The balances stored are 105 and 110000 in both cases, whatever the reward was. The box
// text formats chips with thousands separators (10000 becomes "10,000"), and exactly one of
// effects 28 and 8 plays.
TEST_F(CouponSceneTest, ARewardIsToldOnceWithItsOwnSoundAndTheBalancesAreStored) {
  struct Case {
    const char* name;
    int32_t rubies;
    int64_t chips;
    std::string text;
    int sound;
  } cases[] = {
      {"rubies", 5, 0, FormatString(LangMessage(96), "5"), 28},
      {"chips", 0, 10000, FormatString(LangMessage(97), "10,000"), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.boxes.clear();
    notices.banners.clear();
    sound.effects.clear();
    scene.Show(1, 0);
    Advance(250);
    scene.Update();
    Redeem("TOLVAN");
    Packet reply = Granted(c.rubies, c.chips, 105, 110000);
    sessions[0]->Answer(reply);
    ASSERT_EQ(notices.boxes.size(), 1u);
    EXPECT_EQ(notices.boxes[0].type, 2);
    EXPECT_EQ(notices.boxes[0].text, c.text);
    EXPECT_TRUE(notices.banners.empty()) << "the popup tells the player, not a banner as well";
    EXPECT_EQ(Sounds(c.sound), 1);
    EXPECT_EQ(Sounds(8) + Sounds(28), 1) << "one reward sound";
    EXPECT_EQ(data->Rubies(), 105);
    EXPECT_EQ(data->Chips(), 110000);
    EXPECT_STREQ(scene.InputOf(VXScene_coupon::kCode)->GetText(), "");
    EXPECT_EQ(scene.view_state, GameScene::kFadingOut);
    Advance(300);
    scene.Update();
  }
}

// Codes -2 and -1 have messages of their own. Any other code, such as -7, is formatted into
// message 95. Each refusal shows a type-6 box and leaves the popup shown, so the loop can redeem
// again without calling Show.
TEST_F(CouponSceneTest, ARefusalNamesItsReason) {
  struct Case {
    int32_t code;
    std::string text;
  } cases[] = {{-2, LangMessage(94)}, {-1, LangMessage(93)}, {-7, FormatString(LangMessage(95), -7)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    notices.boxes.clear();
    Redeem("ABCDEFGHIJKL");
    Packet reply = Refused(c.code);
    sessions[0]->Answer(reply);
    ASSERT_EQ(notices.boxes.size(), 1u);
    EXPECT_EQ(notices.boxes[0].type, 6);
    EXPECT_EQ(notices.boxes[0].text, c.text);
    EXPECT_EQ(scene.view_state, GameScene::kShown) << "the player may try another code";
  }
}

// The hooks are swapped for a PlatformRecorder so the button's request is captured. It must issue
// exactly one open-page command, and its text is the data's web base followed by the fan page
// path.
TEST_F(CouponSceneTest, TheFanPageButtonOpensThePage) {
  PlatformRecorder platform;
  GameHooks h = logic->Hooks();
  h.platform = &platform;
  logic->SetHooks(h);
  GLButtonImage* b = scene.ButtonOf(VXScene_coupon::kFanPage);
  scene.OnTouchDown(0, b->m_left + 1, b->m_top + 1);
  scene.OnTouchUp(0, b->m_left + 1, b->m_top + 1);
  ASSERT_EQ(platform.commands.size(), 1u);
  EXPECT_EQ(platform.commands[0].first, kPlatformOpenPage);
  EXPECT_EQ(platform.commands[0].second, std::string(data->m_web_base) + "/web_content/fanpage.htm");
}

}  // namespace
}  // namespace scene_test
