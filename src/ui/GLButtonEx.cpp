/*
 * Implements a button that is itself a texture. LoadImage creates the sprite sheet, clears the
 * rectangle fills and sizes all rectangles to one scaled frame; OnTransformChanged refits them
 * when the scale changes. Draw tints the texture with the state's fill when that fill has alpha,
 * then shows the frame for the state. While pressed, it first draws an optional effect texture
 * that grows from a start to an end scale and fades out over m_effect_duration ms, centred on the
 * frame.
 */
#include "ui/GLButtonEx.h"

#include <GL/gl.h>

#include "framework/FrameDemand.h"
#include "ui/GLButtonImage.h"

void GLButtonEx::DetachImage() {
  m_effect = nullptr;
  ReleaseTexture();
}

int GLButtonEx::LoadImage(int y, const char* name, void* from_package) {
  // Zeroing every fill, alpha included, turns off both the tint and any rectangle background.
  for (auto& fill : m_fill)
    for (float& c : fill) c = 0.0f;
  if (!Create(name, from_package, 3, 1)) return 0;
  // kCentredX is used as given for both the image x and the rect's left edge.
  m_image_x = kCentredX;
  m_image_y = y;
  const int w = static_cast<int>(m_frame_width * GLTexture::m_scale_x);
  const int h = static_cast<int>(m_frame_height * GLTexture::m_scale_y);
  SetRects(kCentredX, y, kCentredX + w, y + h);
  return 1;
}

void GLButtonEx::OnTransformChanged() {
  const int w = static_cast<int>(m_frame_width * GLTexture::m_scale_x);
  const int h = static_cast<int>(m_frame_height * GLTexture::m_scale_y);
  // Keeps the top-left and only refits width and height to the newly scaled frame.
  ZBEventCtrl::SetRect(m_left, m_top, m_left + w, m_top + h);
  m_frame_rect.right = m_frame_rect.left + w;
  m_frame_rect.bottom = m_frame_rect.top + h;
  m_label_rect.right = m_label_rect.left + w;
  m_label_rect.bottom = m_label_rect.top + h;
}

int GLButtonEx::Draw() {
  if (m_hidden) return 1;
  // Returns 0 when there is nothing to draw from: no frames or no texture.
  if (m_frame_count <= 0 || !HasTexture()) return 0;
  const int s = m_state & 3;
  if (m_fill[s][3] > 0.0f) SetColor(m_fill[s][0], m_fill[s][1], m_fill[s][2], m_fill[s][3]);

  if (m_state == kPressed && m_effect) {
    // Time since the press began. While it is below the duration, the main loop is asked for
    // further frames so the effect keeps moving.
    const uint32_t elapsed = NowMs() - m_state_times[kPressed];
    if (elapsed < m_effect_duration) {
      FrameDemand::Animating();
      // Worked: duration 300 and elapsed 150 give g 0.5, alpha 127.5/255, and a scale halfway
      // between start and end.
      const float g = static_cast<float>(elapsed) / static_cast<float>(m_effect_duration);
      float a = 255.0f - g * 255.0f;
      a = a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a);
      m_effect->SetColor(1.0f, 1.0f, 1.0f, a / 255.0f);
      const float n = m_effect_start_scale + g * (m_effect_end_scale - m_effect_start_scale);
      // Grow the effect without losing the scale its owner gave it.
      const float keep_x = m_effect->m_scale_x;
      const float keep_y = m_effect->m_scale_y;
      const float centre_x = m_frame_width * GLTexture::m_scale_x / 2.0f + m_effect_offset_x + m_image_x;
      const float centre_y = m_frame_height * GLTexture::m_scale_y / 2.0f + m_effect_offset_y + m_image_y;
      // The effect's top-left is placed so its scaled frame is centred on the button frame's
      // centre plus the effect offset.
      const float ex = centre_x - m_effect->m_frame_width * keep_x / 2.0f * n;
      const float ey = centre_y - m_effect->m_frame_height * keep_y / 2.0f * n;
      m_effect->m_scale_x = keep_x * n;
      m_effect->m_scale_y = keep_y * n;
      m_effect->Draw(0, ex, ey, 0);
      m_effect->m_scale_x = keep_x;
      m_effect->m_scale_y = keep_y;
    }
  }
  GLTexture::Draw(GLButtonImage::FrameForState(m_frame_count, m_state), static_cast<float>(m_image_x),
                  static_cast<float>(m_image_y), 0);
  DrawLabel();
  return 1;
}
