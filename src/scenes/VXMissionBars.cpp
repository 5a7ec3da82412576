/*
 * Keeps one bar per mission type and rebuilds a bar's texts from GameSharedData only when its
 * progress or goal moved, or the message table changed. The bars are drawn in a grid. Draw calls
 * Refresh with the wall clock first, so mission state is read every frame but strings are
 * formatted only on a change. BarRect gives Draw each bar's place from the layout.
 */
#include "scenes/VXMissionBars.h"

#include <algorithm>
#include <ctime>

#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "scenes/SceneList.h"
#include "scenes/VXSItem_mission.h"
#include "scenes/SceneColours.h"

namespace {

constexpr int kLeftAligned = GLFont::kAlignVCentre;
constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;
// The bar: a dark blue well with a light rim, filled in cyan.
constexpr int kBarTop = 24, kBarBottom = 44, kRadius = 6, kSegments = 8;

}  // namespace

VXMissionBars::VXMissionBars(std::vector<int> types, const Layout& layout) : m_layout(layout) {
  // BarRect divides by columns and takes it as a modulus, so a value of 0 or less is raised to 1.
  if (m_layout.columns < 1) m_layout.columns = 1;
  m_bars.resize(types.size());
  for (size_t i = 0; i < types.size(); ++i) m_bars[i].type = types[i];
}

bool VXMissionBars::Refresh(int64_t now) {
  const GameSharedData* d = GameSharedData::Instance();
  // The texts follow the message table too: the player may choose another language.
  const bool relabel = !m_made || m_generation != LanguageMessagesGeneration();
  bool changed = false;
  for (Bar& bar : m_bars) {
    const GameSharedData::MissionState m = d->Mission(bar.type, now);
    if (!relabel && m.progress == bar.state.progress && m.goal == bar.state.goal) continue;
    bar.state = m;
    // Progress past the goal shows as the goal and a negative one as 0. For example, 5 of goal 3
    // would read "3 / 3" if Complete() had not already chosen COMPLETE.
    const int32_t shown = std::min(m.progress, m.goal);
    bar.text = FormatString(LangMessage(VXSItem_mission::TextMessage(bar.type)), m.goal);
    bar.progress = m.Complete() ? std::string("COMPLETE") : FormatString("%d / %d", shown < 0 ? 0 : shown, m.goal);
    bar.fill = VXSItem_mission::Fill(m);
    changed = true;
  }
  // Recording the generation after the loop means the next call skips bars whose progress and goal
  // are unchanged.
  m_made = true;
  m_generation = LanguageMessagesGeneration();
  return changed;
}

void VXMissionBars::BarRect(size_t index, int* left, int* top, int* right, int* bottom) const {
  const int i = static_cast<int>(index);
  *left = m_layout.left + (i % m_layout.columns) * m_layout.column_step;
  const int row_top = m_layout.top + (i / m_layout.columns) * m_layout.row_step;
  *top = row_top + kBarTop;
  *right = *left + m_layout.width;
  *bottom = row_top + kBarBottom;
}

std::string VXMissionBars::Summary() const {
  std::string out;
  for (const Bar& bar : m_bars) {
    if (!out.empty()) out += ", ";
    out += FormatString("type %d %s", bar.type, bar.progress.c_str());
  }
  return out;
}

bool VXMissionBars::Draw() {
  const bool changed = Refresh(static_cast<int64_t>(std::time(nullptr)));
  GLSurface* surface = GLSurface::InstanceIfAny();
  if (!surface) return changed;
  for (size_t i = 0; i < m_bars.size(); ++i) {
    const Bar& bar = m_bars[i];
    int left, top, right, bottom;
    BarRect(i, &left, &top, &right, &bottom);
    // top - kBarTop is the row's top, so the mission text sits 10 units below it, above the bar.
    DrawSceneText(bar.text, static_cast<float>(left), static_cast<float>(top - kBarTop + 10), 16, kLeftAligned,
                  kWhite);
    surface->DrawRoundRect(left, top, right, bottom, kRadius, kSegments, 1.0f, 0.02f, 0.47f, 0.76f, 1.0f, 0.64f,
                           0.93f, 0.93f, 1.0f);
    // The fill stays 2 units inside the rim. A 320-wide bar at fill 0.5 ends at left + 2 + 158. An
    // empty fill is skipped rather than drawn with no width.
    const int fill_right = left + 2 + static_cast<int>((right - left - 4) * bar.fill);
    if (fill_right > left + 2)
      surface->DrawRoundRect(left + 2, top + 2, fill_right, bottom - 2, kRadius, kSegments, 0.0f, 1.0f, 1.0f, 0.0f,
                             1.0f, 0, 0, 0, 0);
    DrawSceneText(bar.progress, (left + right) / 2.0f, (top + bottom) / 2.0f, 14, kCentred, kWhite);
  }
  return changed;
}
