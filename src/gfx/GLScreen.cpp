/*
 * Maps between the logical design space and window pixels, and runs the per-frame GL protocol.
 * SetViewSize and SetLogicalSize store the two sizes, and UpdateScale turns them into scale
 * factors that ApplyClip and BeginTransition read. BeginFrame must open each frame: it updates the
 * fps count, clears the clip stack and transition offsets, and sets a window-pixel projection.
 * Transitions push a model-view translation that EndTransition pops, and clips move the viewport,
 * so both must be paired with their closing call within the frame.
 */
#include "gfx/GLScreen.h"

#include <GL/gl.h>

#include "framework/Clock.h"
#include "gfx/GLSurface.h"

GLScreen::GLScreen() = default;

void GLScreen::SetViewSize(int width, int height) {
  // A zero size comes from a minimised window; storing it would make UpdateScale skip and leave
  // the old scales anyway.
  if (width == 0 || height == 0) return;
  m_physical_width = width;
  m_physical_height = height;
  UpdateScale();
  // Package fonts take their pixel size from the scale, so they are marked for rebuilding; no
  // surface may exist yet.
  if (GLSurface* surface = GLSurface::InstanceIfAny()) surface->MarkFontSizesStale();
}

void GLScreen::UpdateScale() {
  // Guards the divisions. Example: physical 960x1600 over logical 480x800 gives scale 2 and
  // inverse 0.5 on both axes.
  if (m_physical_width <= 0 || m_physical_height <= 0 || m_logical_width <= 0 || m_logical_height <= 0) return;
  const float w = static_cast<float>(m_physical_width), h = static_cast<float>(m_physical_height);
  const float lw = static_cast<float>(m_logical_width), lh = static_cast<float>(m_logical_height);
  m_scale_x = w / lw;
  m_scale_y = h / lh;
  m_inv_scale_x = lw / w;
  m_inv_scale_y = lh / h;
}

int GLScreen::InitGL() {
  m_tint[0] = m_tint[1] = m_tint[2] = m_tint[3] = 1.0f;
  UpdateScale();
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  m_fps = 0.0f;
  m_frame_count = 0;
  m_accumulated = 0.0;
  m_clip_depth = 0;
  // ClockSeconds counts from this tick, so the frame times start near 0.
  m_clock_origin_ms = GetTickMs();
  m_last_frame_time = 0.0;
  return 1;
}

double GLScreen::ClockSeconds() const {
  // The unsigned subtraction survives tick wrap. Example: origin 4294967000 and now 296 give 592
  // ms, which is 0.592 s.
  return static_cast<double>(static_cast<uint32_t>(GetTickMs() - m_clock_origin_ms)) / 1000.0;
}

void GLScreen::UpdateFps() {
  m_frame_count += 1;
  const double t = ClockSeconds();
  m_accumulated += t - m_last_frame_time;
  if (m_accumulated >= 1.0) {
    // For example, 60 frames in an accumulated 1.0 s give 60 fps. The count and time then restart
    // for the next window of at least a second.
    m_fps = static_cast<float>(m_frame_count / m_accumulated);
    m_frame_count = 0;
    m_accumulated = 0.0;
  }
  m_last_frame_time = t;
}

bool GLScreen::IsFrameDue(float fps) const {
  if (fps <= 0.0f) return true;
  // At 30 fps the period is 0.0333 s, and exactly that much elapsed time is not yet due.
  return 1.0 / fps < ClockSeconds() - m_last_frame_time;
}

uint32_t GLScreen::MsUntilFrameDue(float fps) const {
  if (IsFrameDue(fps)) return 0;
  // Example: at 50 fps (20 ms) with 12.4 ms elapsed, 7.6 ms are left, and the function returns 8.
  const double left_ms = (1.0 / fps - (ClockSeconds() - m_last_frame_time)) * 1000.0;
  // The clock counts whole milliseconds and the test is strict: one more than the rest.
  return left_ms <= 0.0 ? 1u : static_cast<uint32_t>(left_ms) + 1u;
}

void GLScreen::ApplyFullViewport() {
  glViewport(0, 0, m_physical_width, m_physical_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Projection in window pixels, origin bottom-left. The model-view matrix is left current for the
  // callers' transforms.
  glOrtho(0.0, m_physical_width, 0.0, m_physical_height, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
}

int GLScreen::BeginFrame(int clear) {
  UpdateFps();
  OnBeginFrame();
  m_offset_x = m_offset_y = 0.0f;
  m_zoom_x = m_zoom_y = 1.0f;
  m_clip_depth = 0;
  // SetLogicalSize does not recompute the scales, so they are refreshed here each frame.
  UpdateScale();
  ApplyFullViewport();
  if (clear) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  return 1;
}

void GLScreen::EndFrame() {
  m_tint[0] = m_tint[1] = m_tint[2] = m_tint[3] = 1.0f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

void GLScreen::Present() {}

void GLScreen::BeginTransition(float progress, float dx, float dy, int leaving, float min_alpha) {
  float e = progress;
  if (e < 0.0f) e = 0.01f;
  if (e > 1.0f) e = 1.0f;
  // Leaving moves from 0 towards the full offset, entering from the full offset back to 0.
  // Example: progress 0.25 with dx 100 gives 25 when leaving and 75 when entering.
  const float ox = leaving ? e * dx : dx - e * dx;
  const float oy = leaving ? e * dy : dy - e * dy;
  m_offset_x = ox;
  m_offset_y = -oy;
  float alpha = 1.0f;
  if (min_alpha != 1.0f) {
    // Example: entering with min_alpha 0.2 at progress 0.25 gives 0.2 + 0.25 * 0.8 = 0.4.
    alpha = leaving ? min_alpha + (1.0f - min_alpha) * (1.0f - e) : min_alpha + e * (1.0f - min_alpha);
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
  }
  m_tint[0] = m_tint[1] = m_tint[2] = 1.0f;
  m_tint[3] = alpha;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The logical offset is scaled to pixels, and y is negated because window y points up. The
  // pushed matrix is popped only by EndTransition.
  glTranslatef(ox * m_scale_x, -oy * m_scale_y, 0.0f);
}

void GLScreen::EndTransition() {
  m_offset_x = m_offset_y = 0.0f;
  m_zoom_x = m_zoom_y = 1.0f;
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  m_tint[0] = m_tint[1] = m_tint[2] = m_tint[3] = 1.0f;
}

void GLScreen::ApplyClip(const ClipRect& r, int ox, int oy) {
  const int x0 = static_cast<int>(static_cast<float>(r.left + ox) * m_scale_x);
  const int x1 = static_cast<int>(static_cast<float>(r.right + ox) * m_scale_x);
  // Logical bottom becomes the lower window edge. Example: H 1600, scale 2, top 100, bottom 300
  // give y0 1000 and y1 1400.
  const int y0 = static_cast<int>(static_cast<float>(m_physical_height) - static_cast<float>(r.bottom + oy) * m_scale_y);
  const int y1 = static_cast<int>(static_cast<float>(m_physical_height) - static_cast<float>(r.top + oy) * m_scale_y);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (x1 > x0 && y1 > y0) {
    glViewport(x0, y0, x1 - x0, y1 - y0);
    // The viewport and the projection span the same pixel range, so drawing coordinates stay in
    // window pixels and anything outside falls off the viewport.
    glOrtho(x0, x1, y0, y1, -1.0, 1.0);
  } else {
    // An empty or inverted rectangle clips everything away (GL refuses negative
    // viewport sizes and an empty orthographic volume).
    glViewport(0, 0, 0, 0);
  }
  glMatrixMode(GL_MODELVIEW);
}

int GLScreen::PushClip(int left, int top, int right, int bottom) {
  // At depth 10 the call is refused and nothing is stored.
  if (m_clip_depth >= kMaxClipDepth) return 0;
  m_clip[m_clip_depth] = ClipRect{left, top, right, bottom};
  ++m_clip_depth;
  const int ox = static_cast<int>(m_offset_x);
  // The offset is stored negated, so it is negated back to a logical downward move.
  const int oy = static_cast<int>(-m_offset_y);
  ApplyClip(m_clip[m_clip_depth - 1], ox, oy);
  return 1;
}

int GLScreen::PopClip() {
  if (m_clip_depth <= 0) return 0;
  --m_clip_depth;
  if (m_clip_depth == 0) {
    // Leaving the last clip restores the whole-window viewport and projection.
    ApplyFullViewport();
  } else {
    ApplyClip(m_clip[m_clip_depth - 1], 0, 0);
  }
  return 1;
}
