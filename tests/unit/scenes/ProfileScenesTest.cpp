// The leader boards, the profiles, the items and the table's emotions: the ranking rows
// as read from a reply (bounded and re-ranked), the five-minute refresh rule and the own
// place, the one ownership rule of emotion sets and characters, the chat bounds, and the
// sends that a double click must not repeat.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppChanges.h"
#include "app/CRegistry.h"
#include "app/VXProfileTarget.h"
#include "framework/StringUtil.h"
#include "net/messages/VXBlockMessages.h"
#include "net/messages/VXItemRules.h"
#include "net/messages/VXProtocolTable.h"
#include "scenes/BlockChange.h"
#include "scenes/VXRankingBoard.h"
#include "scenes/VXScene_item_me.h"
#include "scenes/VXScene_profile_player.h"
#include "scenes/VXScene_ranking.h"
#include "scenes/VXScene_setting_play.h"
#include "scenes/VXScene_table_emotion.h"
#include "ui/GLInputText.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

// A ranking row as the server writes it.
std::vector<uint8_t> RankRow(const std::string& id, const std::string& name, int32_t level, int32_t rank,
                             int64_t value, bool fill_texts = false) {
  std::vector<uint8_t> raw(VXRankRow::kSize, 0);
  if (fill_texts) {
    std::memset(raw.data() + VXRankRow::kAccountId, 'A', 30);  // no terminator inside the field
    std::memset(raw.data() + VXRankRow::kNickname, 'N', 50);
  } else {
    std::memcpy(raw.data() + VXRankRow::kAccountId, id.data(), id.size());
    std::memcpy(raw.data() + VXRankRow::kNickname, name.data(), name.size());
  }
  std::memcpy(raw.data() + VXRankRow::kLevel, &level, 4);
  std::memcpy(raw.data() + VXRankRow::kRank, &rank, 4);
  std::memcpy(raw.data() + VXRankRow::kValue, &value, 8);
  return raw;
}

Packet BoardReply(int32_t category, int32_t count, int rows_present, int first_value = 1000) {
  Packet p(VX_PROTOCOL_LIST_REFRESH);
  p.WriteInt32(category);
  p.WriteInt32(0);
  p.WriteInt32(0);
  p.WriteInt32(count);
  for (int i = 0; i < rows_present; ++i) {
    const auto raw = RankRow("NV" + std::to_string(i + 1), "player" + std::to_string(i + 1), i, 999,
                             first_value - i);
    p.WriteBytes(raw.data(), raw.size());
  }
  p.read_pos = 0;
  return p;
}

TEST(RankingBoard, RowsAreReadBoundedAndRankedByPosition) {
  struct Case {
    int32_t count;
    int present;
    size_t expected;
  } cases[] = {
      {3, 3, 3},     // as announced
      {10, 3, 3},    // a count beyond the bytes: only the rows present
      {2, 5, 2},     // fewer announced than sent: the count wins
      {-4, 3, 0},    // a negative count: none
      {0, 0, 0},
      {500, 120, static_cast<size_t>(VXRankingBoard::kMaxRows)},  // never more than a board holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Packet p = BoardReply(4, c.count, c.present);
    int32_t category = -1;
    std::vector<VXRankRow> rows;
    ASSERT_TRUE(VXRankingBoard::Parse(p, &category, &rows));
    EXPECT_EQ(category, 4);
    ASSERT_EQ(rows.size(), c.expected);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].rank, static_cast<int>(i) + 1) << "the server's 999 is not kept";
    if (!rows.empty()) {
      EXPECT_EQ(rows[0].account_id, "NV1");
      EXPECT_EQ(rows[0].nickname, "player1");
      EXPECT_EQ(rows[0].value, 1000);
    }
  }
  // A reply cut inside its header reads nothing.
  Packet short_reply(VX_PROTOCOL_LIST_REFRESH);
  short_reply.WriteInt32(0);
  short_reply.WriteInt32(0);
  short_reply.read_pos = 0;
  int32_t category = -1;
  std::vector<VXRankRow> rows;
  EXPECT_FALSE(VXRankingBoard::Parse(short_reply, &category, &rows));
}

TEST(RankingBoard, TextsEndInsideTheirFieldsAndALevelIsNeverNegative) {
  const auto raw = RankRow("", "", -7, 1, INT64_MAX, true);
  const VXRankRow r = VXRankingBoard::ParseRow(raw.data(), 0);
  EXPECT_EQ(r.account_id, std::string(30, 'A'));
  EXPECT_EQ(r.nickname, std::string(50, 'N'));
  EXPECT_EQ(r.level, 0);
  EXPECT_EQ(r.value, INT64_MAX);
}

TEST(RankingBoard, ABoardIsAskedForAgainOnlyAfterFiveMinutes) {
  EXPECT_TRUE(VXRankingBoard::Due(0, 5));  // never answered
  EXPECT_FALSE(VXRankingBoard::Due(1000, 1000));
  EXPECT_FALSE(VXRankingBoard::Due(1000, 1000 + 300000));
  EXPECT_TRUE(VXRankingBoard::Due(1000, 1000 + 300001));
  // Across the wrap of the millisecond clock.
  EXPECT_FALSE(VXRankingBoard::Due(0xFFFFFF00u, 0x100u));
  EXPECT_TRUE(VXRankingBoard::Due(0xFFFFFF00u, 300001u));
}

TEST(RankingBoard, TheOwnPlaceIsShownUpToFifty) {
  std::vector<VXRankRow> rows(60);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].account_id = "NV" + std::to_string(i + 1);
    rows[i].rank = static_cast<int>(i) + 1;
  }
  EXPECT_EQ(VXRankingBoard::PlaceText(VXRankingBoard::OwnPlace(rows, "NV50")), "My Ranking 50");
  EXPECT_EQ(VXRankingBoard::PlaceText(VXRankingBoard::OwnPlace(rows, "NV51")), "My Ranking [50+]");
  EXPECT_EQ(VXRankingBoard::PlaceText(VXRankingBoard::OwnPlace(rows, "NV1")), "My Ranking 1");
  EXPECT_EQ(VXRankingBoard::PlaceText(VXRankingBoard::OwnPlace(rows, "NV999")), "My Ranking [50+]");
  EXPECT_EQ(VXRankingBoard::OwnPlace(rows, ""), 0) << "an empty own id matches no row";
  EXPECT_EQ(VXRankingBoard::SlotOf(3), 2);
  EXPECT_EQ(VXRankingBoard::SlotOf(2), -1);
  EXPECT_EQ(VXRankingBoard::SlotOf(-1), -1);
}

TEST(ItemOwnership, EmotionSetsOpenWithTheirOwnPackOnly) {
  uint8_t block[kUserInfoSize] = {};
  auto give = [&block](int item, int32_t n) { std::memcpy(block + kUserInventory + 4 * item, &n, 4); };
  EXPECT_TRUE(EmotionSetOwned(block, 0));
  for (int set = 1; set < kEmotionSets; ++set) EXPECT_FALSE(EmotionSetOwned(block, set)) << set;
  give(8, 1);  // pack 8 opens set 3 and nothing else
  for (int set = 0; set < kEmotionSets; ++set) EXPECT_EQ(EmotionSetOwned(block, set), set == 0 || set == 3) << set;
  give(8, 0);
  give(2, 5);  // a game item is no pack
  give(11, 30);
  for (int set = 1; set < kEmotionSets; ++set) EXPECT_FALSE(EmotionSetOwned(block, set)) << set;
  EXPECT_FALSE(EmotionSetOwned(block, -1));
  EXPECT_FALSE(EmotionSetOwned(block, 6));
}

TEST(ItemOwnership, ACharacterLastsThirtyDaysFromItsStamp) {
  const int64_t now = 1800000000;
  struct Case {
    int64_t stamp;
    bool owned;
    int32_t days;
  } cases[] = {
      {0, false, 0},                             // never bought
      {now - 31 * 86400LL, false, 0},            // 31 days back: lapsed
      {now - 30 * 86400LL, true, 1},             // exactly 30 days back: its last moment
      {now - 30 * 86400LL - 1, false, 0},
      {now, true, 30},
      {now - 10 * 86400LL - 3600, true, 20},     // 19 days and 23 hours left: 20, rounded up
      {now + 15 * 86400LL, true, 45},            // days added ahead
      {kCharacterForever, true, -1},             // the registration's avatars
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(CharacterStampOwned(c.stamp, now), c.owned);
    EXPECT_EQ(VXScene_item_me::DaysLeft(static_cast<int32_t>(c.stamp), now), c.days);
  }
}

TEST(ChatBounds, OneTo253BytesOfValidUtf8) {
  const std::string thai = "สวัสดี";  // 18 bytes
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", false},
      {"a", true},
      {std::string(253, 'x'), true},
      {std::string(254, 'x'), false},
      {thai, true},
      {std::string(251, 'x') + "\xE0\xB8", false},  // a Thai character cut short
      {"ok\xFF", false},
      {"\xC0\xAF", false},                            // an overlong sequence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(VXScene_table_emotion::ChatSendable(c.text.c_str()), c.valid);
    char field[255] = {};
    std::memcpy(field, c.text.data(), c.text.size() < 254 ? c.text.size() : 254);
    EXPECT_EQ(ChatLineValid(field, sizeof(field)), c.valid && c.text.size() <= 253);
  }
  // A field with no terminator at all is never a line.
  char full[255];
  std::memset(full, 'x', sizeof(full));
  EXPECT_FALSE(ChatLineValid(full, sizeof(full)));
}

// ---------------------------------------------------------------- scenes

class ProfileSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    GoOnline();
    CopyFixedText(reinterpret_cast<char*>(data->m_user_info + kUserAccountId), 30, "NV1");
    data->SetUser64(kUserChips, 100000);
  }
  template <class Scene>
  void Open(Scene& scene, int id) {
    ASSERT_EQ(scene.Create(id, 0), 1);
    scene.Show(1, 0);
    Advance(250);
    scene.Update();
  }
  static void Press(GameScene& scene, GLButtonImage* b) {
    ASSERT_NE(b, nullptr);
    scene.OnTouchDown(0, b->m_left + 1, b->m_top + 1);
    scene.OnTouchUp(0, b->m_left + 1, b->m_top + 1);
  }
  std::vector<Packet> Sent(uint16_t id) const {
    std::vector<Packet> out;
    for (const Packet& p : sessions[0]->sent)
      if (p.id == id) out.push_back(p);
    return out;
  }

};

TEST_F(ProfileSceneTest, ChoosingTheSameBoardWithinFiveMinutesAsksOnce) {
  VXScene_ranking scene;
  Open(scene, kSceneRanking);
  ASSERT_EQ(exchanges.posted.size(), 1u) << "the first board is asked for when the scene opens";
  EXPECT_EQ(exchanges.posted[0], VX_PROTOCOL_LIST_REFRESH);
  Packet reply = BoardReply(0, 60, 60);
  exchanges.Complete(&reply);
  ASSERT_EQ(scene.Rows(0).size(), 60u);
  EXPECT_EQ(scene.ListOf(VXScene_ranking::kList0)->RowCount(), 60);
  EXPECT_EQ(scene.PlaceText(), "My Ranking 1");
  Advance(1000);
  scene.Select(0);
  EXPECT_EQ(exchanges.posted.size(), 1u);
  scene.Select(3);  // another board: asked for
  EXPECT_EQ(exchanges.posted.size(), 2u);
  scene.Select(3);  // still pending: not again
  EXPECT_EQ(exchanges.posted.size(), 2u);
  Advance(300001);
  scene.Select(0);
  EXPECT_EQ(exchanges.posted.size(), 3u) << "after five minutes the board is asked for again";
}

// The show parameter is the category the ranking opens on, whatever board was chosen
// before; a category the server does not have opens the chips board.
TEST_F(ProfileSceneTest, TheRankingOpensOnTheCategoryItIsShownWith) {
  VXScene_ranking scene;
  ASSERT_EQ(scene.Create(kSceneRanking, 0), 1);
  struct Case {
    int param;
    int slot;        // the board shown
    int32_t asked;   // the category of the request sent, -1 for none (answered lately)
  };
  const Case cases[] = {
      {1, 1, 1},    // the room list's button
      {0, 0, 0},    // the lobby's
      {4, 3, 4},
      {1, 1, -1},   // answered a moment ago: shown, not asked again
      {2, 0, -1},   // no such category: the chips board, answered a moment ago
      {-7, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    scene.Select(2);  // the player had chosen another board before closing
    exchanges.Complete(nullptr);
    exchanges.posted.clear();
    exchanges.requests.clear();
    scene.Show(1, c.param);
    EXPECT_EQ(scene.Selected(), c.slot) << "the board shows during the fade-in";
    Advance(250);
    scene.Update();
    EXPECT_EQ(scene.Selected(), c.slot);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(scene.ListOf(VXScene_ranking::kList0 + i)->m_hidden, i == c.slot ? 0 : 1) << i;
      EXPECT_EQ(scene.ButtonOf(VXScene_ranking::kBoard0 + i)->State(),
                i == c.slot ? GLButton::kPressed : GLButton::kNormal)
          << i;
    }
    if (c.asked < 0) {
      EXPECT_TRUE(exchanges.posted.empty());
    } else {
      ASSERT_EQ(exchanges.requests.size(), 1u);
      Packet& request = exchanges.requests[0];
      request.read_pos = 0;
      int32_t category = -1;
      ASSERT_TRUE(request.ReadInt32(&category));
      EXPECT_EQ(category, c.asked);
      Packet reply = BoardReply(c.asked, 3, 3);
      exchanges.Complete(&reply);
      EXPECT_EQ(scene.Rows(c.slot).size(), 3u);
    }
    scene.Close();
    Advance(250);
    scene.Update();
  }
}

TEST_F(ProfileSceneTest, ALikeIsSentOnceWhileItIsPending) {
  VXScene_profile_player scene;
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  scene.TakeSubject(std::any(VXProfileTarget::Of("NV2")), true, 0);
  Advance(250);
  scene.Update();
  ASSERT_EQ(exchanges.posted.size(), 1u);
  EXPECT_EQ(exchanges.posted[0], VX_PROTOCOL_PROFILE);
  Packet profile(VX_PROTOCOL_PROFILE);
  profile.WriteInt32(1);
  uint8_t block[kUserInfoSize] = {};
  std::memcpy(block, "NV2", 3);
  profile.WriteBytes(block, sizeof(block));
  profile.read_pos = 0;
  exchanges.Complete(&profile);
  ASSERT_TRUE(scene.HasBlock());
  Press(scene, scene.ButtonOf(VXScene_profile_player::kLike));
  Advance(600);
  Press(scene, scene.ButtonOf(VXScene_profile_player::kLike));
  ASSERT_EQ(Sent(VX_PROTOCOL_SERVICE).size(), 1u);
  Packet like = Sent(VX_PROTOCOL_SERVICE)[0];
  like.read_pos = 0;
  int32_t sub = 0;
  like.ReadInt32(&sub);
  EXPECT_EQ(sub, VX_SERVICE_LIKE);
  char id[31] = {};
  like.ReadBytes(id, 30);
  EXPECT_STREQ(id, "NV2");
}

TEST_F(ProfileSceneTest, AReportOrAKickIsAskedAndSentOnce) {
  logic->SetModes(&login, &lobby, &lobby);  // no table mode in the fixture: the target says "at a table"
  VXProfileTarget t = VXProfileTarget::Of("NV3");
  t.from_table = 1;
  std::memcpy(t.block, "NV3", 3);
  int32_t games = 20;
  std::memcpy(t.block + kUserKickValue, &games, 4);
  t.seat = 2;
  t.host = 1;
  t.table_state = 3;  // a round in play, three seated
  t.seated = 3;
  VXScene_profile_player scene;
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  // The scene judges "at a table" by the current mode; report and kick need it.
  RecordingMode play{GameMode::kModePlay, "play"};
  logic->SetModes(&login, &lobby, &play);
  logic->ChangeMode(&play, 0, 0);
  scene.TakeSubject(std::any(t), true, 0);
  Advance(250);
  scene.Update();
  ASSERT_TRUE(scene.AtTable());
  Press(scene, scene.ButtonOf(VXScene_profile_player::kReport));
  Advance(600);
  Press(scene, scene.ButtonOf(VXScene_profile_player::kReport));
  EXPECT_EQ(notices.confirms.size(), 1u) << "a second click while the box is open asks nothing";
  scene.ConfirmReport(true);
  scene.ConfirmReport(true);
  ASSERT_EQ(Sent(VX_PROTOCOL_TABLE_REPORT).size(), 1u);
  // The kick, between rounds, by the host: one 212 however often it is confirmed.
  t.table_state = 1;
  scene.TakeSubject(std::any(t), true, 0);
  data->SetUser32(kUserInventory + 4 * kItemKick, 1);
  Advance(300);
  scene.Update();
  scene.ConfirmKick(true);
  scene.ConfirmKick(true);
  EXPECT_EQ(Sent(VX_PROTOCOL_TABLE_ITEMS).size(), 1u);
}

// Block asks first and then sends once; Unblock sends at once. The answer changes the
// shared list (its global handler), relabels the button and is told: a banner when done,
// the message box when the list is full or the server refused.
TEST_F(ProfileSceneTest, ABlockIsAskedFirstAndTheAnswerRelabelsTheButton) {
  VXScene_profile_player scene;
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  scene.TakeSubject(std::any(VXProfileTarget::Of("NV2")), true, 0);
  Advance(250);
  scene.Update();
  GLButtonImage* button = scene.ButtonOf(VXScene_profile_player::kBlock);
  ASSERT_NE(button, nullptr);
  auto label = [&] { return WideToUtf8(std::wstring(button->m_label)); };
  EXPECT_EQ(label(), EditionOf(block_change::kBlock));
  auto answer = [&](uint16_t id, int32_t result) {
    Packet reply(id);
    reply.WriteInt32(result);
    reply.WriteFixedText("NV2", 30);
    reply.WriteFixedText("Boon", 50);
    sessions[0]->Answer(reply);
  };
  auto sent_to = [&](uint16_t id) {
    std::vector<std::string> ids;
    for (Packet& p : Sent(id)) {
      VXMsg_block_request r;
      p.read_pos = 0;
      if (r.Read(p)) ids.push_back(r.account_id);
    }
    return ids;
  };

  // Asked first: declined, nothing goes; confirmed, one 230 for the shown player.
  Press(scene, button);
  ASSERT_EQ(notices.confirms.size(), 1u);
  ASSERT_TRUE(notices.AnswerLast(false));
  EXPECT_TRUE(Sent(VX_PROTOCOL_BLOCK).empty());
  Advance(600);
  Press(scene, button);
  ASSERT_TRUE(notices.AnswerLast(true));
  EXPECT_EQ(sent_to(VX_PROTOCOL_BLOCK), std::vector<std::string>{"NV2"});

  // A full list: told in the box, nothing changes.
  answer(VX_PROTOCOL_BLOCK, VX_BLOCK_LIST_FULL);
  ASSERT_EQ(notices.boxes.size(), 1u);
  EXPECT_EQ(notices.boxes[0].text, EditionOf(block_change::kListFull));
  EXPECT_FALSE(data->m_blocks.Contains("NV2"));
  EXPECT_EQ(label(), EditionOf(block_change::kBlock));

  Advance(600);
  Press(scene, button);
  ASSERT_TRUE(notices.AnswerLast(true));
  answer(VX_PROTOCOL_BLOCK, VX_BLOCK_DONE);
  EXPECT_TRUE(data->m_blocks.Contains("NV2"));
  EXPECT_EQ(label(), EditionOf(block_change::kUnblock));
  ASSERT_FALSE(notices.banners.empty());
  EXPECT_EQ(notices.banners.back().text, FormatString(EditionOf(block_change::kBlocked), "Boon"));

  // Unblock: no question, one 231; a refusal says the command failed.
  const size_t asked = notices.confirms.size();
  Advance(600);
  Press(scene, button);
  EXPECT_EQ(notices.confirms.size(), asked);
  EXPECT_EQ(sent_to(VX_PROTOCOL_UNBLOCK), std::vector<std::string>{"NV2"});
  answer(VX_PROTOCOL_UNBLOCK, VX_BLOCK_REFUSED);
  EXPECT_EQ(notices.boxes.back().text, LangMessage(142));
  EXPECT_TRUE(data->m_blocks.Contains("NV2"));
  Advance(600);
  Press(scene, button);
  answer(VX_PROTOCOL_UNBLOCK, VX_BLOCK_DONE);
  EXPECT_FALSE(data->m_blocks.Contains("NV2"));
  EXPECT_EQ(label(), EditionOf(block_change::kBlock));
}

// A friend request the server could not deliver (nobody by that id, or an addressee who
// blocks the player) is told, and the button offers it again.
TEST_F(ProfileSceneTest, AnUndeliveredFriendRequestIsToldAndOfferedAgain) {
  VXScene_profile_player scene;
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  scene.TakeSubject(std::any(VXProfileTarget::Of("NV2")), true, 0);
  Advance(250);
  scene.Update();
  exchanges.posted.clear();
  exchanges.handlers.clear();  // the profile's own request (178) is not answered here
  GLButtonImage* add = scene.ButtonOf(VXScene_profile_player::kAddFriend);
  Press(scene, add);
  ASSERT_EQ(exchanges.posted, std::vector<int>{VX_PROTOCOL_FRIEND_REQUEST});
  EXPECT_NE(data->FindFriend(2, "NV2"), nullptr);
  EXPECT_EQ(add->State(), GLButton::kDisabled) << "asked: not offered twice";
  Packet refused(VX_PROTOCOL_FRIEND_REQUEST);
  refused.WriteInt32(0);
  refused.read_pos = 0;
  exchanges.Complete(&refused);
  EXPECT_EQ(data->FindFriend(2, "NV2"), nullptr);
  EXPECT_NE(add->State(), GLButton::kDisabled);
  ASSERT_EQ(notices.banners.size(), 1u) << "told once, by the profile";
  EXPECT_EQ(notices.banners[0].text, LangMessage(142));
}

TEST_F(ProfileSceneTest, AnItemCostsItsPriceForEachTargetAndNeedsTheChips) {
  RecordingMode play{GameMode::kModePlay, "play"};
  logic->SetModes(&login, &lobby, &play);
  logic->ChangeMode(&play, 0, 0);
  VXProfileTarget t = VXProfileTarget::Of("NV4");
  t.from_table = 1;
  t.seat = 1;
  t.other_count = 3;
  t.other_seats[0] = 1, t.other_seats[1] = 2, t.other_seats[2] = 3;
  data->m_table_item_price = 100;
  data->SetUser64(kUserChips, 299);
  VXScene_profile_player scene;
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  scene.TakeSubject(std::any(t), true, 0);
  Advance(250);
  scene.Update();
  ASSERT_TRUE(scene.AtTable());
  EXPECT_TRUE(scene.UseItem(5));  // one target: 100 chips
  ASSERT_EQ(Sent(VX_PROTOCOL_TABLE_ITEM_ATTACK).size(), 1u);
  Packet p = Sent(VX_PROTOCOL_TABLE_ITEM_ATTACK)[0];
  p.read_pos = 0;
  int32_t to_all = -1, seat = -1, item = -1;
  p.ReadInt32(&to_all);
  p.ReadInt32(&seat);
  p.ReadInt32(&item);
  EXPECT_EQ(to_all, 0);
  EXPECT_EQ(seat, 1);
  EXPECT_EQ(item, 5);
  // To all three others: 300 chips, one more than the player has.
  scene.Show(1, 0);
  Advance(300);
  scene.Update();
  Press(scene, scene.ButtonOf(VXScene_profile_player::kToAll));
  ASSERT_TRUE(scene.ToAll());
  EXPECT_FALSE(scene.UseItem(0));
  EXPECT_EQ(Sent(VX_PROTOCOL_TABLE_ITEM_ATTACK).size(), 1u);
  EXPECT_EQ(notices.boxes.back().text, LangMessage(86));
}

TEST_F(ProfileSceneTest, OnlyAnOwnedCharacterOtherThanTheCurrentOneIsSent) {
  const int64_t now = 1800000000;
  auto stamp = [this](int c, int64_t v) {
    data->SetUser32(kUserCharacterStamps + 4 * static_cast<size_t>(c), static_cast<int32_t>(v));
  };
  stamp(0, kCharacterForever);
  stamp(4, now - 31 * 86400LL);  // lapsed
  stamp(5, now - 2 * 86400LL);
  data->SetUser32(kUserCharacter, 0);
  VXScene_item_me scene;
  Open(scene, kSceneItemMe);
  EXPECT_FALSE(scene.Choose(0, now)) << "the character in use";
  EXPECT_FALSE(scene.Choose(4, now)) << "31 days back";
  EXPECT_FALSE(scene.Choose(7, now)) << "never bought";
  EXPECT_TRUE(scene.Choose(5, now));
  ASSERT_EQ(Sent(VX_PROTOCOL_CHARACTER_SELECT).size(), 1u);
  EXPECT_EQ(data->GetUser32(kUserCharacter), 5);
  EXPECT_FALSE(scene.Choose(5, now)) << "now in use";
  // The grid's cells as laid out: two rows of six, 139 apart.
  EXPECT_EQ(VXScene_item_me::CellAt(228, 466), 0);
  EXPECT_EQ(VXScene_item_me::CellAt(228 + 139 * 5 + 132, 654), 11);
  EXPECT_EQ(VXScene_item_me::CellAt(228 + 133, 500), -1) << "between two cells";
  EXPECT_EQ(VXScene_item_me::CellAt(300, 560), -1) << "between the rows";
}

TEST_F(ProfileSceneTest, AChatLineOf254BytesOrALockedSetSendsNothing) {
  RecordingMode play{GameMode::kModePlay, "play"};
  logic->SetModes(&login, &lobby, &play);
  logic->ChangeMode(&play, 0, 0);
  data->SetEmotionIndex(2);  // set 2 without its pack
  VXScene_table_emotion scene;
  Open(scene, kSceneTableEmotion);
  EXPECT_EQ(scene.Set(), 2);
  EXPECT_FALSE(scene.Unlocked());
  EXPECT_FALSE(scene.SendEmotion(0));
  data->SetUser32(kUserInventory + 4 * 7, 1);  // pack 7 opens set 2
  EXPECT_TRUE(scene.SendEmotion(8));
  ASSERT_EQ(Sent(VX_PROTOCOL_TABLE_EMOTICON).size(), 1u);

  scene.Show(1, 0);
  Advance(300);
  scene.Update();
  GLInputText* field = scene.InputOf(VXScene_table_emotion::kChat);
  ASSERT_NE(field, nullptr);
  // The field itself stops at 253 bytes; a longer text set by hand is still refused.
  field->SetCapacity(400);
  field->SetText(std::string(254, 'x').c_str());
  EXPECT_FALSE(scene.SendChat());
  field->SetText("สวัสดี");
  EXPECT_TRUE(scene.SendChat());
  ASSERT_EQ(Sent(VX_PROTOCOL_TABLE_CHAT).size(), 1u);
  Packet chat = Sent(VX_PROTOCOL_TABLE_CHAT)[0];
  EXPECT_EQ(chat.PayloadLength(), 4u + 255u);
  EXPECT_STREQ(field->GetText(), "");
}

TEST_F(ProfileSceneTest, TheBottomRightCellStoresLayoutOneAndColourOne) {
  // The running table follows the look through the app's change notice.
  struct PlayLook : IAppChangeListener {
    PlayLook() { AppChanges::Subscribe(this); }
    ~PlayLook() override { AppChanges::Unsubscribe(this); }
    void OnAppChange(const AppChange& change) override { applied += change.kind == AppChangeKind::kTableLook; }
    int applied = 0;
  } play_hooks;
  EXPECT_EQ(VXScene_setting_play::CellAt(1194, 605), 3);
  EXPECT_EQ(VXScene_setting_play::CellAt(751, 286), 0);
  EXPECT_EQ(VXScene_setting_play::CellAt(1004, 406), 1);
  EXPECT_EQ(VXScene_setting_play::CellAt(960, 300), -1);
  VXScene_setting_play scene;
  Open(scene, kSceneSettingPlay);
  scene.OnTouchDown(0, 1100, 550);
  scene.OnTouchUp(0, 1100, 550);
  EXPECT_EQ(data->m_table_index, 1);
  EXPECT_EQ(data->m_table_color_index, 1);
  EXPECT_EQ(play_hooks.applied, 1);
  int32_t stored = -1;
  CRegistry::ReadInt("table_color_index", &stored);
  EXPECT_EQ(stored, 1);
}

}  // namespace
}  // namespace scene_test

namespace scene_test {
namespace {

// The other-player profile at a table, opened on a handover the test writes.
class TableProfileTest : public ProfileSceneTest {
 protected:
  void SetUp() override {
    ProfileSceneTest::SetUp();
    logic->SetModes(&login, &lobby, &play);
    logic->ChangeMode(&play, 0, 0);
    GameHooks h = logic->Hooks();
    h.scenes = &scene_calls;
    logic->SetHooks(h);
  }
  // Seat 2's player with `games` rounds played, at a table in `state` with `seated`
  // players; `host` when the own seat hosts it.
  void Handover(int32_t games, int32_t state, int32_t seated, int32_t host, int32_t tournament = 0) {
    VXProfileTarget t = VXProfileTarget::Of("NV3");
    t.from_table = 1;
    std::memcpy(t.block, "NV3", 3);
    std::memcpy(t.block + kUserNickname, "seat name", 9);
    std::memcpy(t.block + kUserKickValue, &games, 4);
    t.seat = 2;
    t.host = host;
    t.table_state = state;
    t.seated = seated;
    t.tournament_id = tournament;
    scene.TakeSubject(std::any(t), false, 0);  // handed over; Reopen shows it
  }
  void Reopen() {
    scene.Close();  // each case opens the popup afresh, as a tap on a seat does
    Advance(300);
    scene.Update();
    scene.Show(1, 0);
    Advance(300);
    scene.Update();
  }

  RecordingMode play{GameMode::kModePlay, "play"};
  SceneRecorder scene_calls;
  VXScene_profile_player scene;
};

TEST_F(TableProfileTest, TheKickIsOfferedOnlyToTheHostBetweenRoundsForAPlayerOfMoreThanTenRounds) {
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  struct Case {
    int32_t games, state, host, tournament;
    bool enabled;
  } cases[] = {
      {11, 0, 1, 0, true},  {11, 1, 1, 0, true},
      {10, 1, 1, 0, false},  // ten rounds are not enough (a bot plays none)
      {11, 2, 1, 0, false},  // a round is in play
      {11, 1, 0, 0, false},  // not the host
      {11, 1, 1, 7, false},  // a tournament table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.games << "/" << c.state << "/" << c.host << "/" << c.tournament);
    Handover(c.games, c.state, 4, c.host, c.tournament);
    Reopen();
    EXPECT_EQ(scene.ButtonOf(VXScene_profile_player::kKick)->State() != GLButton::kDisabled, c.enabled);
  }
}

TEST_F(TableProfileTest, AReportNeedsARoundOfThreeAnd3000Chips) {
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  struct Case {
    int32_t state, seated;
    int64_t chips;
    int notice;  // -1: the confirmation is asked
  } cases[] = {
      {2, 3, 3000, -1},
      {2, 3, 2999, 86},
      {2, 2, 100000, 210},  // two players
      {1, 4, 100000, 210},  // no round in play
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << "/" << c.seated << "/" << c.chips);
    Handover(20, c.state, c.seated, 0);
    data->SetUser64(kUserChips, c.chips);
    Reopen();
    const size_t boxes = notices.boxes.size(), confirms = notices.confirms.size();
    Press(scene, scene.ButtonOf(VXScene_profile_player::kReport));
    Advance(600);
    if (c.notice < 0) {
      EXPECT_EQ(notices.confirms.size(), confirms + 1);
      scene.ConfirmReport(false);  // declined: nothing sent
    } else {
      EXPECT_EQ(notices.confirms.size(), confirms);
      ASSERT_EQ(notices.boxes.size(), boxes + 1);
      EXPECT_EQ(notices.boxes.back().text, LangMessage(c.notice));
    }
  }
  EXPECT_TRUE(Sent(VX_PROTOCOL_TABLE_REPORT).empty());
}

TEST_F(TableProfileTest, TheOwnAccountOpensTheOwnProfile) {
  VXScene_profile_player::Open("NV1");
  EXPECT_TRUE(scene_calls.Has("Show(4,0)"));
  EXPECT_FALSE(scene_calls.Has("Show(5,0)"));
  VXScene_profile_player::Open("NV9");
  EXPECT_TRUE(scene_calls.Has("Show(5,0)"));
  const VXProfileTarget* t = scene_calls.SubjectOf<VXProfileTarget>(kSceneProfilePlayer);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->AccountId(), "NV9");
  EXPECT_EQ(t->from_table, 0);
  // A seat or row naming the own account, handed straight to the popup: the own
  // profile opens and this popup stays closed.
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  scene_calls.calls.clear();
  scene.TakeSubject(std::any(VXProfileTarget::Of("NV1")), true, 0);
  EXPECT_TRUE(scene_calls.Has("Show(4,0)"));
  EXPECT_FALSE(scene.IsShow());
  // No subject at all: nothing to show.
  scene.TakeSubject(std::any(), true, 0);
  EXPECT_FALSE(scene.IsShow());
}

TEST_F(TableProfileTest, TheGiftButtonHandsTheShownPlayerToTheGiftPopup) {
  ASSERT_EQ(scene.Create(kSceneProfilePlayer, 0), 1);
  data->AddFriend(0, "NV3", "friend name", 1);
  Handover(20, 1, 3, 0);
  Reopen();
  Press(scene, scene.ButtonOf(VXScene_profile_player::kGift));
  const VXGiftRecipient* to = scene_calls.SubjectOf<VXGiftRecipient>(kSceneSendGift);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->account_id, "NV3");
  EXPECT_EQ(to->nickname, "seat name") << "at a table the seat's block names the player";
}

}  // namespace
}  // namespace scene_test
