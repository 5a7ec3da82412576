// The round history scene: the account's file listed newest first with each round's
// result, a row opening its replay, the arrow keys and buttons stepping it within its
// ends, and a damaged file shown as no rounds.
#include <cstdlib>
#include <ftw.h>
#include <string>

#include "app/RoundHistory.h"
#include "framework/Paths.h"
#include "framework/StringUtil.h"
#include "net/messages/VXType_user_info.h"
#include "scenes/VXSItem_round.h"
#include "scenes/VXScene_history.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

namespace rh = round_history;

// Builds a two-seat round in which seat 1's chips are the negation of seat 0's, so both sum to
// zero. The time grows with the table number, so a higher table is a newer round; the first test's
// newest-first order depends on this.
rh::Round Played(int table, int64_t own_chips, rh::RoundEnd end) {
  rh::Round r;
  r.time = 1800000000 + table;
  r.table = table;
  r.stake = 500;
  r.own_seat = 0;
  r.pile = {40};
  r.seats[0].present = true;
  r.seats[0].name = "me";
  r.seats[0].dealt = {1, 2, 3, 9};
  r.seats[0].chips = own_chips;
  r.seats[1].present = true;
  r.seats[1].name = "bot";
  r.seats[1].dealt = {52, 52, 52, 52};
  r.seats[1].chips = -own_chips;
  r.moves = {{rh::MoveKind::kDraw, 0, -1, -1, {27}},
             {rh::MoveKind::kMeld, 0, -1, -1, {1, 2, 3}},
             {rh::MoveKind::kKnockDark, 0, -1, -1, {9}}};
  // Only a round that ends in a result gets hands shown at the end; a kCut round keeps them unset,
  // which is what makes its row read as unfinished.
  if (end == rh::RoundEnd::kResult) {
    r.seats[0].shown_at_end = true;
    r.seats[0].shown = {27};
    r.seats[1].shown_at_end = true;
    r.seats[1].shown = {10, 11, 12, 13};
  }
  r.end = end;
  return r;
}

class HistorySceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array, not
    // a string literal.
    char tmpl[] = "/tmp/tolvan_history_scene_XXXXXX";
    const char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    m_dir = made;
    // Any earlier TOLVAN_DATA_DIR is saved so TearDown can restore it, or unset it if there was
    // none, leaving other tests' environment as it was.
    const char* old = std::getenv("TOLVAN_DATA_DIR");
    m_had_old = old != nullptr;
    if (old) m_old = old;
    setenv("TOLVAN_DATA_DIR", m_dir.c_str(), 1);
    // The account id is written before AccountFilePath is called, so m_file is computed with this
    // account in place.
    CopyFixedText(reinterpret_cast<char*>(data->m_user_info + kUserAccountId), 30, "Q0000000042");
    m_file = data->AccountFilePath(rh::kFileSuffix);
    ASSERT_EQ(scene.Create(kSceneHistory, 0), 1);
  }
  void TearDown() override {
    if (m_had_old) setenv("TOLVAN_DATA_DIR", m_old.c_str(), 1);
    else unsetenv("TOLVAN_DATA_DIR");
    // FTW_DEPTH visits a directory's entries before the directory itself, so each remove finds the
    // directory already empty; FTW_PHYS stops the walk from following symlinks, and 8 caps the
    // open descriptors.
    nftw(m_dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 8,
         FTW_DEPTH | FTW_PHYS);
    SceneFixture::TearDown();
  }
  void Open() {
    scene.Show(1, 0);
    Advance(250);
    scene.Update();
  }
  // Each press first moves the clock 600 ms past the last input, then touches 2 pixels inside the
  // button's top-left corner.
  void Press(int id) {
    GLButtonImage* b = scene.ButtonOf(id);
    ASSERT_NE(b, nullptr);
    Advance(600);
    scene.OnTouchDown(0, b->m_left + 2, b->m_top + 2);
    scene.OnTouchUp(0, b->m_left + 2, b->m_top + 2);
  }

  VXScene_history scene;
  std::string m_dir, m_old, m_file;
  bool m_had_old = false;
};

TEST_F(HistorySceneTest, RoundsAreListedNewestFirstWithTheirResults) {
  ASSERT_TRUE(rh::Append(m_file, Played(1, 300, rh::RoundEnd::kResult)));
  ASSERT_TRUE(rh::Append(m_file, Played(2, -1500, rh::RoundEnd::kResult)));
  ASSERT_TRUE(rh::Append(m_file, Played(3, 0, rh::RoundEnd::kCut)));
  Open();
  SceneList* list = scene.ListOf(VXScene_history::kRounds);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->RowCount(), 3);
  // Rows are newest first: table 3 (cut, outcome 2), then table 2 (lost 1500, outcome -1), then
  // table 1 (won 300, outcome 1); the loss is written with a thousands separator.
  const struct {
    int table, outcome;
    std::string result;
  } want[] = {{3, 2, "รอบไม่จบ (หลุด)"}, {2, -1, "เสีย 1,500 ชิป"}, {1, 1, "ได้ 300 ชิป"}};
  for (int i = 0; i < 3; ++i) {
    const VXRoundRow& row = list->RowAs<VXSItem_round>(i)->Row();
    EXPECT_EQ(scene.Rounds()[static_cast<size_t>(i)].table, want[i].table);
    EXPECT_EQ(row.outcome, want[i].outcome) << i;
    EXPECT_EQ(row.result, want[i].result) << i;
    EXPECT_NE(row.room.find(std::to_string(want[i].table)), std::string::npos) << row.room;
  }
  EXPECT_TRUE(scene.TextOf(VXScene_history::kEmptyText).empty());
  EXPECT_TRUE(scene.ButtonOf(VXScene_history::kNext)->m_hidden) << "the replay's buttons wait for a round";
}

TEST_F(HistorySceneTest, TheArrowsAndButtonsStepTheReplayWithinItsEnds) {
  ASSERT_TRUE(rh::Append(m_file, Played(1, 300, rh::RoundEnd::kResult)));
  Open();
  EXPECT_EQ(scene.OnKeyDown(VXScene_history::kKeyRight), 0) << "no replay open: the key is not taken";
  Advance(600);
  // x 640 and y 130 plus half a row's height land mid-height on the first row, if the list starts
  // at y 130.
  scene.OnTouchDown(0, 640, 130 + VXSItem_round::kHeight / 2);  // the first row
  scene.OnTouchUp(0, 640, 130 + VXSItem_round::kHeight / 2);
  ASSERT_EQ(scene.Replaying(), 0);
  EXPECT_EQ(scene.Step(), 0);
  EXPECT_EQ(scene.State().hands[0], (std::vector<int8_t>{1, 2, 3, 9}));
  EXPECT_EQ(scene.ButtonOf(VXScene_history::kPrev)->State(), GLButton::kDisabled);
  EXPECT_EQ(scene.OnKeyDown(VXScene_history::kKeyLeft), 1);
  EXPECT_EQ(scene.Step(), 0) << "nothing before the deal";
  // Step 0 is the deal, steps 1 to 3 are the three moves, and step 4 reveals the hands.
  const int last = 4;  // three moves and the shown hands
  const char* named[] = {"", "me จั่ว 3♡", "me เกิด 3♣ 4♣ 5♣", "me น็อคมืด J♣", "เปิดไพ่ตอนจบรอบ"};
  // Odd steps use the right arrow and even steps the Next button; step 5 goes one past the end, so
  // it must stay at 4.
  for (int step = 1; step <= last + 1; ++step) {
    if (step % 2) scene.OnKeyDown(VXScene_history::kKeyRight);
    else Press(VXScene_history::kNext);
    const int at = step > last ? last : step;
    EXPECT_EQ(scene.Step(), at);
    EXPECT_NE(scene.TextOf(VXScene_history::kStepText).find(named[at]), std::string::npos)
        << scene.TextOf(VXScene_history::kStepText);
  }
  EXPECT_EQ(scene.ButtonOf(VXScene_history::kNext)->State(), GLButton::kDisabled);
  EXPECT_EQ(scene.State().hands[1], (std::vector<int8_t>{10, 11, 12, 13})) << "the hands shown at the end";
  // The dark knock's card 9 is added on top of the starting pile {40}.
  EXPECT_EQ(scene.State().pile, (std::vector<int8_t>{40, 9}));
  scene.OnKeyDown(VXScene_history::kKeyLeft);
  EXPECT_EQ(scene.Step(), last - 1);
  EXPECT_EQ(scene.State().hands[1].size(), 4u);
  EXPECT_EQ(scene.State().hands[1][0], rh::kHiddenCard) << "before the end another seat's hand is hidden";
  Press(VXScene_history::kBack);
  EXPECT_EQ(scene.Replaying(), -1);
  EXPECT_EQ(scene.OnKeyDown(VXScene_history::kKeyRight), 0);
}

TEST_F(HistorySceneTest, ADamagedFileShowsNoRounds) {
  // The explicit length of 12 keeps the embedded zero bytes, which a C-string constructor would
  // stop at; whatever the file holds, it must load as no rows and show the empty text.
  ASSERT_TRUE(WriteFileAtomic(m_file, std::string("TVRH\x01\x00\x05\x00\xff\xff\xff\xff", 12)));
  Open();
  EXPECT_EQ(scene.ListOf(VXScene_history::kRounds)->RowCount(), 0);
  EXPECT_FALSE(scene.TextOf(VXScene_history::kEmptyText).empty());
}

}  // namespace
}  // namespace scene_test
