// The mission scene: six rows in the order play, win, dark knocks, wins in a row,
// sit-and-go, multi-table, each with its goal, progress and rewards, made again when an
// account block arrives while the scene is shown.
#include <ctime>

#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "net/messages/VXProtocolTable.h"
#include "net/messages/VXType_user_info.h"
#include "scenes/VXSItem_mission.h"
#include "scenes/VXScene_mission.h"
#include "unit/scenes/SceneTestSupport.h"

namespace scene_test {
namespace {

class MissionSceneTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // The local server's missions: goals 10, 5, 3, 3, 3, 3; none expires.
    const int32_t goals[6] = {10, 5, 3, 3, 3, 3};
    for (int type = 0; type < 6; ++type) {
      const int32_t record[5] = {0, 0, goals[type], 1000 * (type + 1), type + 1};
      std::memcpy(data->m_item_slots + 20 * type, record, sizeof record);
    }
    ASSERT_EQ(scene.Create(kSceneMission, 0), 1);
  }
  void Progress(int type, int32_t value) { data->SetUser32(468 + 8 * static_cast<size_t>(type), value); }
  VXSItem_mission* Row(int index) {
    return static_cast<VXSItem_mission*>(scene.ListOf(VXScene_mission::kRows)->Row(index));
  }

  VXScene_mission scene;
};

TEST_F(MissionSceneTest, SixRowsInTheirOrderWithGoalProgressAndRewards) {
  Progress(0, 4);
  Progress(1, 9);  // above its goal of 5
  Progress(3, 1);
  scene.Show(1, 0);
  ASSERT_EQ(scene.ListOf(VXScene_mission::kRows)->RowCount(), 6);
  const int order[6] = {0, 1, 3, 5, 2, 4};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const VXSItem_mission* row = Row(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->record.type, order[i]);
    EXPECT_EQ(row->m_height, 120);
    EXPECT_EQ(row->text, FormatString(LangMessage(VXSItem_mission::TextMessage(order[i])), row->record.state.goal));
    EXPECT_EQ(row->rewards[0], FormatNumber(int64_t{1000} * (order[i] + 1)));
    EXPECT_EQ(row->rewards[1], std::to_string(order[i] + 1));
  }
  EXPECT_EQ(Row(0)->progress, "[4/10]");
  EXPECT_FLOAT_EQ(VXSItem_mission::Fill(Row(0)->record.state), 0.4f);
  EXPECT_EQ(Row(1)->progress, LangMessage(107)) << "a reached goal reads done";
  EXPECT_EQ(Row(1)->record.state.progress, 5) << "shown as the goal";
  EXPECT_FLOAT_EQ(VXSItem_mission::Fill(Row(1)->record.state), 1.0f);
  EXPECT_EQ(Row(2)->progress, "[1/3]");
  EXPECT_EQ(Row(5)->progress, "[0/3]");
  EXPECT_FLOAT_EQ(VXSItem_mission::Fill(Row(5)->record.state), 0.0f);
}

TEST_F(MissionSceneTest, AnAccountBlockArrivingWhileShownMovesTheProgress) {
  scene.Show(1, 0);
  EXPECT_EQ(Row(0)->progress, "[0/10]");
  Packet update(VX_PROTOCOL_ACCOUNT_UPDATE);
  Progress(0, 1);  // the block the server sends carries the new progress
  update.WriteBytes(data->m_user_info, kUserInfoSize);
  Progress(0, 0);
  update.read_pos = 0;
  logic->ProcessPacket(&update);
  EXPECT_EQ(data->GetUser32(468), 1);
  EXPECT_EQ(Row(0)->progress, "[1/10]");
}

TEST(MissionRow, ABarWithoutAGoalStaysEmpty) {
  GameSharedData::MissionState m;
  m.goal = 0;
  m.progress = 3;
  EXPECT_FLOAT_EQ(VXSItem_mission::Fill(m), 0.0f);
  EXPECT_FALSE(m.Complete());
}

}  // namespace
}  // namespace scene_test
