/*
 * Draws one round-history row from texts prepared beforehand: the date on the left, the room at l
 * + 250 and the result right-aligned 16 inside kWidth.
 */
#include "scenes/VXSItem_round.h"

#include "gfx/GLFont.h"
#include "scenes/SceneColours.h"
#include "scenes/SceneList.h"

VXSItem_round::VXSItem_round(const VXRoundRow& row) : GLScrollBoxItem(kHeight), m_row(row) {}

int VXSItem_round::Draw() {
  if (m_hidden) return 0;
  const float l = static_cast<float>(m_left), mid = static_cast<float>(m_top) + kHeight / 2.0f;
  DrawSceneText(m_row.date, l + 16, mid, 20, GLFont::kAlignVCentre, kDim);
  DrawSceneText(m_row.room, l + 250, mid, 24, GLFont::kAlignVCentre, kWhite);
  // Outcome 1 is gold and 2 dim; -1, 0 and any other value draw white.
  const float* colour = m_row.outcome == 1 ? kGold : m_row.outcome == 2 ? kDim : kWhite;
  DrawSceneText(m_row.result, l + kWidth - 16, mid, 24, GLFont::kAlignRight | GLFont::kAlignVCentre, colour);
  return 1;
}
