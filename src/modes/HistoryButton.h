#pragma once
// The button that opens the round history, in the lobby and at the table: the small blue
// plate of the shared art ("btn_n_b.png", 180 x 60 a state) with its caption in the
// loaded edition, white on the plate's body under its gloss band, so that it stays
// legible when a popup dims the screen under it.
#include "app/LanguageMessages.h"
#include "ui/GLButtonImage.h"

inline constexpr EditionText kHistoryCaption{"ประวัติ", "기록"};
inline constexpr const char* kHistoryPlate = "btn_n_b.png";

inline void LabelHistoryButton(GLButtonImage& b) {
  b.SetLabel(EditionOf(kHistoryCaption), 20, 5);
  b.PutLabelOnBody();
  for (int state = 0; state < 4; ++state) {
    const float v = state == GLButton::kDisabled ? 0.7f : 1.0f;
    for (int c = 0; c < 3; ++c) b.m_label_colour[state][c] = v;
    b.m_label_colour[state][3] = 1.0f;
  }
}
