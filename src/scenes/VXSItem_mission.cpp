/*
 * Builds and draws one row of the mission scene. The constructor formats the mission text with its
 * goal, the progress text and both reward amounts once, so Draw only lays out strings it already
 * holds. Draw puts the plate, the text, a two-layer progress bar sized by Fill, the progress text
 * centred on the bar, and the two rewards with icon frames. TextMessage and Fill are static, so
 * they can be used without a row.
 */
#include "scenes/VXSItem_mission.h"

#include <algorithm>

#include "app/LanguageMessages.h"
#include "framework/StringUtil.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "scenes/SceneColours.h"

namespace {

// Indexed by mission type; the message numbers are not consecutive.
constexpr int kTexts[GameSharedData::kMissionCount] = {98, 99, 101, 102, 104, 105};
constexpr int kDoneMessage = 107;
// The small reward icons (icon_r_s.png): the first amount with frame 1, the second
// with frame 0.
constexpr int kRewardIcon[2] = {1, 0};

constexpr int kLeftAligned = GLFont::kAlignVCentre;
constexpr int kCentred = GLFont::kAlignCentre | GLFont::kAlignVCentre;

std::string ProgressText(const GameSharedData::MissionState& m) {
  // The done text replaces the counts once Complete() holds; otherwise, e.g., progress 3 and goal
  // 10 give "[3/10]".
  if (m.Complete()) return LangMessage(kDoneMessage);
  return FormatString("[%d/%d]", m.progress, m.goal);
}

// Draws nothing without a surface, font 0 or text; the face size is set on every call because the
// font is shared.
void Text(const std::string& text, float x, float y, int size, int flags, const float colour[4]) {
  GLSurface* s = GLSurface::InstanceIfAny();
  GLFont* font = s ? s->Font(0) : nullptr;
  if (!font || text.empty()) return;
  font->SetFaceSize(size);
  font->DrawTextAt(x, y, text.c_str(), flags, colour);
}

}  // namespace

int VXSItem_mission::TextMessage(int type) {
  // A type outside 0 to kMissionCount - 1, e.g. 7, falls back to the first text, message 98.
  return type >= 0 && type < GameSharedData::kMissionCount ? kTexts[type] : kTexts[0];
}

float VXSItem_mission::Fill(const GameSharedData::MissionState& m) {
  // A goal of 0 or less gives an empty bar and avoids dividing by zero; progress past the goal
  // clamps to 1, e.g. 3 of 10 gives 0.3.
  if (m.goal <= 0) return 0.0f;
  return std::clamp(static_cast<float>(m.progress) / static_cast<float>(m.goal), 0.0f, 1.0f);
}

// The mission's language message is itself the format string, filled with the goal.
VXSItem_mission::VXSItem_mission(const Record& r)
    : GLScrollBoxItem(kHeight),
      record(r),
      text(FormatString(LangMessage(TextMessage(r.type)), r.state.goal)),
      progress(ProgressText(r.state)),
      rewards{FormatNumber(r.state.rewards[0]), FormatNumber(r.state.rewards[1])} {}

int VXSItem_mission::Draw() {
  if (m_hidden) return 0;
  const float left = static_cast<float>(m_left), top = static_cast<float>(m_top);
  if (record.plate) record.plate->Draw(0, left, top, 0);
  Text(text, left + 36.0f, top + 34.0f, 26, kLeftAligned, kWhite);

  // The bar: its track, then the part reached.
  const int bar_left = m_left + 36, bar_right = m_left + 486, bar_top = m_top + 62, bar_bottom = m_top + 90;
  if (GLSurface* s = GLSurface::InstanceIfAny()) {
    s->DrawRoundRect(bar_left, bar_top, bar_right, bar_bottom, 8, 8, 1.0f, 0.02f, 0.2f, 0.4f, 1.0f, 0.64f, 0.93f,
                     0.93f, 1.0f);
    // The reached part sits 2 inside the track: its width is 0.3 of (450 - 4) = 133 for 3 of 10,
    // so fill_right is bar_left + 135.
    const int fill_right = bar_left + 2 + static_cast<int>((bar_right - bar_left - 4) * Fill(record.state));
    // With nothing reached the inner rectangle would have no width, so it is skipped.
    if (fill_right > bar_left + 2)
      s->DrawRoundRect(bar_left + 2, bar_top + 2, fill_right, bar_bottom - 2, 7, 8, 0.0f, 1.0f, 0.78f, 0.1f, 1.0f,
                       0, 0, 0, 0);
  }
  Text(progress, (bar_left + bar_right) / 2.0f, (bar_top + bar_bottom) / 2.0f, 20, kCentred,
       record.state.Complete() ? kAmber : kWhite);

  // The two rewards, one above the other.
  GLTexture* icons = record.icons;
  // The rewards stand at top + 36 and top + 76; the first uses icon frame 1, the second frame 0.
  for (int i = 0; i < 2; ++i) {
    const float y = top + 36.0f + 40.0f * static_cast<float>(i);
    if (icons) icons->Draw(kRewardIcon[i], left + 560.0f, y, 1);
    Text(rewards[i], left + 590.0f, y, 24, kLeftAligned, kAmber);
  }
  return 1;
}
