/*
 * Implements a button drawn from an external sprite sheet. SetImage hides the rect background and
 * sizes the button to one scaled frame. Draw picks the frame for the current state through
 * FrameForState and then draws the label. PlateBody and PutLabelOnBody move the label rect onto a
 * band of the frame's height.
 */
#include "ui/GLButtonImage.h"

#include "gfx/GLTexture.h"

int GLButtonImage::FrameForState(int frames, int state) {
  if (frames == 3) return state == kNormal ? 0 : (state == kDisabled ? 2 : 1);
  if (frames == 2) return (state == kPressed || state == kHover) ? 1 : 0;
  // With one frame, every state shows frame 0; with zero or negative counts the result is also 0,
  // avoiding a modulo by zero.
  return frames > 0 ? state % frames : 0;
}

int GLButtonImage::SetImage(GLTexture* texture, int x, int y) {
  if (!texture) return 0;
  for (auto& fill : m_fill) fill[3] = 0.0f;
  m_image = texture;
  m_image_x = x;
  m_image_y = y;
  SetRects(x, y, x + static_cast<int>(texture->m_frame_width * texture->m_scale_x),
           y + static_cast<int>(texture->m_frame_height * texture->m_scale_y));
  return 1;
}

int GLButtonImage::Draw() {
  // Without an image nothing is drawn, label included, yet 1 is returned.
  if (m_hidden || !m_image) return 1;
  m_image->Draw(FrameForState(m_image->FrameCount(), m_state), static_cast<float>(m_image_x),
                static_cast<float>(m_image_y), 0);
  DrawLabel();
  return 1;
}

GLButton::Rect GLButtonImage::PlateBody(const GLButton& button) {
  const Rect f = button.GetFrameRect();
  const float h = static_cast<float>(f.bottom - f.top);
  // Worked: a 100-high frame at top 0 gives a body from 48 to 92; the casts truncate toward zero.
  return {f.left, f.top + static_cast<int>(h * kGlossBottom), f.right, f.top + static_cast<int>(h * kBodyBottom)};
}

void GLButtonImage::PutLabelOnBody() {
  const Rect body = PlateBody(*this);
  SetLabelRect(body.left, body.top, body.right, body.bottom);
}
