/*
 * Draws an image file or an adopted GL texture as a grid of frames, one quad per call. Create and
 * SetTexture both end in Layout, which resets the grid, scale and base quad and registers the
 * texture with the surface once. A file's picture is shared through GLTextureCache by reference
 * count, and its pixels are uploaded only when TextureId first asks for them. Draw picks the frame
 * (stepping the animation), works out its texture coordinates, and scales the base quad to window
 * pixels. It then sets GL state through ApplyDrawState, places the quad with the model-view matrix
 * and resets that state afterwards.
 */
#include "gfx/GLTexture.h"

#include <GL/gl.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/Clock.h"
#include "framework/FrameDemand.h"
#include "framework/Log.h"
#include "framework/ResourcePackage.h"
#include "gfx/GLImageDecoder.h"
#include "gfx/GLWindowScreen.h"

namespace {

// Keeps texture coordinates inside [0, 1], so a source offset or crop that runs past the edge
// samples the border instead of wrapping.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

GLTexture::GLTexture() { ResetBaseQuad(); }

GLTexture::~GLTexture() {
  // The surface may already be gone at shutdown; then there is nothing to leave.
  if (m_registered) {
    if (GLSurface* s = GLSurface::InstanceIfAny()) s->UnregisterEntity(this);
    m_registered = false;
  }
  ReleaseTexture();
}

void GLTexture::ReleaseTexture() {
  // A shared picture is only dropped by one reference; the cache frees it when no texture holds
  // it. An adopted GL texture is deleted here.
  if (m_picture) {
    GLTextureCache::Instance().Release(m_picture);
    m_picture = nullptr;
  } else if (m_has_texture && m_texture_id != kNoTexture) {
    DeleteUploadedTexture(m_texture_id);
  }
  m_has_texture = 0;
  m_texture_id = kNoTexture;
}

namespace {
// Within a thousandth of an integer: 31.9995 counts as whole, 31.99 does not.
bool Whole(float v) { return std::fabs(v - std::nearbyint(v)) < 1e-3f; }
}  // namespace

bool GLTexture::OneToOne(float sx, float sy, float u0, float v_bottom) const {
  // Flipped or card-turned quads and adopted textures keep linear sampling.
  if (!m_picture || m_turned || m_flip_x || m_flip_y) return false;
  // The frame's corner must fall on a texel boundary, for example u0 0.25 on a 256-wide texture
  // gives texel 64.
  if (!Whole(u0 * m_texture_width) || !Whole(v_bottom * m_texture_height)) return false;
  // The whole placement (the caller's offsets, the quad's own position, scale and
  // rotation) as GL will apply it to the quad, whose corner is at the origin.
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // Zero off-diagonal terms mean no rotation. The quad is already multiplied by the window scale,
  // so texels map one to one when scale times window scale is 1, as with m_scale_x 0.5 on sx 2.
  if (m[1] != 0.0f || m[4] != 0.0f || m[0] * sx != 1.0f || m[5] * sy != 1.0f) return false;
  return Whole(m[12]) && Whole(m[13]);
}

void GLTexture::SetNearest(bool nearest) {
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// One frame, cut down by the visible fractions, in the vertex order m_indices draws as two
// triangles.
void GLTexture::ResetBaseQuad() {
  const float w = m_frame_width * m_visible_x;
  const float h = m_frame_height * m_visible_y;
  const float q[12] = {0, 0, 0, w, 0, 0, w, h, 0, 0, h, 0};
  std::memcpy(m_base_quad, q, sizeof q);
}

int GLTexture::Create(const char* name, void* from_package, int columns, int rows) {
  if (!name) return 0;
  char lower[sizeof m_name];
  size_t n = 0;
  // The extension test runs on a lowercase copy, so "A.PNG" counts as a PNG; names longer than the
  // buffer are cut short.
  for (; name[n] && n + 1 < sizeof lower; ++n) lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
  lower[n] = 0;
  int format;
  // Either extension may appear anywhere in the name, and .png is tested first.
  if (std::strstr(lower, ".png")) {
    format = kFormatPng;
  } else if (std::strstr(lower, ".jpg") || std::strstr(lower, ".jpeg")) {
    format = kFormatJpeg;
  } else {
    Log(LOG_WARNING, "GLTexture::Create ERROR unknown format ... %s", name);
    return 0;
  }
  m_image_format = format;
  std::snprintf(m_name, sizeof m_name, "%s", name);

  int error = 0;
  GLTextureCache::Picture* picture = GLTextureCache::Instance().Acquire(m_name, from_package, format, &error);
  if (!picture) {
    // Without a package, only a file that cannot be opened (error -1) is logged; an unreadable one
    // fails silently.
    if (from_package) Log(LOG_WARNING, "GLTexture::Create ERROR GetDataFromName(%s) == null", name);
    else if (error < 0) Log(LOG_WARNING, "GLTexture::Create unknown image = %s", name);
    return 0;
  }
  // The old texture is let go only after the new picture is acquired. A failed Create keeps what
  // was drawn before, and re-creating the same file cannot free the shared picture in between.
  ReleaseTexture();
  m_picture = picture;
  m_has_texture = 1;
  Layout(picture->width, picture->height, columns, rows);
  return 1;
}

unsigned GLTexture::TextureId() {
  // Resident also stamps the draw time that the cache's trimming uses to pick idle pictures.
  if (m_picture) return GLTextureCache::Instance().Resident(m_picture, GetTickMs());
  return m_texture_id;
}

int GLTexture::SetTexture(unsigned texture, int width, int height, int columns, int rows) {
  // Adopting the same GL id again keeps it; any other id or a file's picture is let go first.
  if (m_picture || m_texture_id != texture) ReleaseTexture();
  m_texture_id = texture;
  m_has_texture = texture != kNoTexture ? 1 : 0;
  Layout(width, height, columns, rows);
  return 1;
}

// For example, a 256 x 128 sheet of 4 x 2 gives 64 x 64 frames and a frame count of 8. Every call
// drops position-independent state such as scale and rotation.
void GLTexture::Layout(int width, int height, int columns, int rows) {
  m_column_major = 0;
  m_texture_width = m_region_width = static_cast<float>(width);
  m_texture_height = m_region_height = static_cast<float>(height);
  // A sheet has at least one column and one row: a zero grid would divide by zero.
  m_columns = static_cast<float>(columns > 0 ? columns : 1);
  m_rows = static_cast<float>(rows > 0 ? rows : 1);
  m_frame_count = static_cast<int>(m_columns) * static_cast<int>(m_rows);
  m_current_frame = 0;
  m_source_x = m_source_y = 0.0f;
  m_frame_width = m_region_width / m_columns;
  m_frame_height = m_region_height / m_rows;
  m_scale_x = m_scale_y = 1.0f;
  m_saved_scale_x = m_saved_scale_y = 1.0f;
  m_rotation = 0.0f;
  ResetBaseQuad();
  SetSize(static_cast<float>(width), static_cast<float>(height));
  // Registration is retried on later layouts until RegisterEntity succeeds.
  if (!m_registered) m_registered = GLSurface::Instance()->RegisterEntity(this) != 0;
}

void GLTexture::SetSize(float width, float height) {
  m_display_width = width;
  m_display_height = height;
  // An empty image keeps scale 1 rather than dividing by zero.
  m_scale_x = m_region_width > 0.0f ? width / m_region_width : 1.0f;
  m_scale_y = m_region_height > 0.0f ? height / m_region_height : 1.0f;
  OnTransformChanged();
}

void GLTexture::SetScale(float fx, float fy) {
  // For a display width of 512, a region of 256 and an fx of 0.5, the result is scale 1.
  m_scale_x = m_region_width > 0.0f ? m_display_width * fx / m_region_width : fx;
  m_scale_y = m_region_height > 0.0f ? m_display_height * fy / m_region_height : fy;
  OnTransformChanged();
}

void GLTexture::SetFrameSize(int width, int height) {
  // For a 64-wide frame, a width of 32 gives scale 0.5.
  m_scale_x = m_frame_width > 0.0f ? width / m_frame_width : 1.0f;
  m_scale_y = m_frame_height > 0.0f ? height / m_frame_height : 1.0f;
  OnTransformChanged();
}

// Spinning is switched off and the pivot centred, so a caller wanting spin sets it after this
// call.
void GLTexture::StartAnimation(int interval_ms) {
  m_animating = 1;
  m_last_tick = GetTickMs();
  m_spin_angle = 0.0f;
  m_interval = interval_ms;
  m_anim_frame = 0;
  m_spinning = 0;
  m_pivot = kPivotCentre;
}

void GLTexture::SetFlipAngle(float angle, float skew) {
  const float w = m_frame_width;
  const float h = m_frame_height;
  // The turned quad is built from the full frame, ignoring the visible fractions.
  if (angle == 0.0f || angle > 180.0f) {
    const float q[12] = {0, 0, 0, w, 0, 0, w, h, 0, 0, h, 0};
    std::memcpy(m_base_quad, q, sizeof q);
    m_turned = false;
    return;
  }
  m_turned = true;
  // k rises to 1 at 90 degrees and falls back. For angle 45 on a 64-wide frame, k is 0.5 and the
  // inset is 16, so the quad spans x 16 to 48; at 90 it collapses to a line at x 32.
  const float k = angle <= 90.0f ? angle / 90.0f : (180.0f - angle) / 90.0f;
  const float inset = w * k / 2.0f;
  const float s = skew * k / 2.0f;
  m_base_quad[0] = m_base_quad[9] = inset;
  m_base_quad[3] = m_base_quad[6] = w - inset;
  // Past 90 degrees the skew changes sign, so the other vertical edge leans outward.
  if (angle <= 90.0f) {
    m_base_quad[1] = -s;
    m_base_quad[4] = s;
    m_base_quad[7] = h - s;
    m_base_quad[10] = h + s;
  } else {
    m_base_quad[1] = s;
    m_base_quad[4] = -s;
    m_base_quad[7] = h + s;
    m_base_quad[10] = h - s;
  }
}

void GLTexture::Draw(int frame, float x, float y, int centred) {
  if (!HasTexture()) return;
  if (frame == -1) {
    if (!m_animating) return;
    const uint32_t now = GetTickMs();
    // Unsigned subtraction keeps working across tick wraparound; at most one frame advances per
    // call however late it is.
    if (now - m_last_tick > static_cast<uint32_t>(m_interval) && m_frame_count > 0) {
      m_anim_frame = (m_anim_frame + 1) % m_frame_count;
      m_last_tick = now;
      if (m_spinning) {
        // The spin turns one degree each time the frame advances.
        m_spin_angle += 1.0f;
        if (m_spin_angle > 360.0f) m_spin_angle = 0.0f;
      }
    }
    // The next frame of the strip is due one interval after this one was taken.
    FrameDemand::ChangeIn(m_last_tick + static_cast<uint32_t>(m_interval) + 1u - now);
    frame = m_anim_frame;
  }
  // Out-of-range frames draw nothing and leave the stored position unchanged.
  if (frame < 0 || frame >= m_frame_count) return;
  m_current_frame = frame;
  if (x != -1.0f && y != -1.0f) {
    m_x = x;
    m_y = y;
  }
  // A colour alpha of 0 hides the texture, but the new position is still kept.
  if (m_color[3] == 0.0f) return;
  const unsigned texture = TextureId();
  if (texture == 0 || texture == kNoTexture) return;

  // Texture coordinates of the frame.
  const int columns = static_cast<int>(m_columns);
  const int rows = static_cast<int>(m_rows);
  // The fraction of the texture one frame covers: 64 of 256 gives 0.25.
  const float du = m_texture_width > 0.0f ? m_frame_width / m_texture_width : 0.0f;
  const float dv = m_texture_height > 0.0f ? m_frame_height / m_texture_height : 0.0f;
  int column, row;
  // Frame 5 on 4 columns by 2 rows is column 1, row 1 row-major, and column 2, row 1 column-major.
  if (m_column_major) {
    row = frame % rows;
    column = frame / rows;
  } else {
    column = frame % columns;
    row = frame / columns;
  }
  const float u0 = (m_texture_width > 0.0f ? m_source_x / m_texture_width : 0.0f) + du * column;
  const float u1 = u0 + du * m_visible_x;
  const float v_start = (m_texture_height > 0.0f ? m_source_y / m_texture_height : 0.0f) + dv * row;
  // v grows downward, so a visible_y below 1 crops from the top: 0.5 starts the top edge half a
  // frame down and keeps the bottom half.
  const float v_top = v_start + dv * (1.0f - m_visible_y);
  const float v_bottom = v_start + dv;
  const float left = m_flip_x ? u1 : u0;
  const float right = m_flip_x ? u0 : u1;
  const float bottom = m_flip_y ? v_top : v_bottom;
  const float top = m_flip_y ? v_bottom : v_top;
  // Coordinates follow the quad order: bottom-left, bottom-right, top-right, top-left.
  m_texcoords[0] = Clamp01(left), m_texcoords[1] = Clamp01(bottom);
  m_texcoords[2] = Clamp01(right), m_texcoords[3] = Clamp01(bottom);
  m_texcoords[4] = Clamp01(right), m_texcoords[5] = Clamp01(top);
  m_texcoords[6] = Clamp01(left), m_texcoords[7] = Clamp01(top);

  const GLScreen* screen = GLWindowScreen::Instance();
  const float sx = screen->m_scale_x;
  const float sy = screen->m_scale_y;
  const float height = static_cast<float>(screen->m_physical_height);
  for (int i = 0; i < 4; ++i) {
    // Logical units become window pixels here; the texture's own scale comes later from the
    // model-view matrix.
    m_window_quad[i * 3] = m_base_quad[i * 3] * sx;
    m_window_quad[i * 3 + 1] = m_base_quad[i * 3 + 1] * sy;
    m_window_quad[i * 3 + 2] = m_base_quad[i * 3 + 2];
  }

  ApplyDrawState(screen);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m_window_quad);
  glTexCoordPointer(2, GL_FLOAT, 0, m_texcoords);

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  float cx = 0.0f, cy = 0.0f;
  // Centring moves back by half the frame as drawn in window pixels.
  if (centred) {
    cx = m_frame_width * sx * m_scale_x / 2.0f;
    cy = m_frame_height * sy * m_scale_y / 2.0f;
  }
  // Logical y runs down from the top and GL y up from the bottom, so the frame's top edge lands on
  // m_y. Window height 600, y 0 and a 64-high frame give a translation of 536.
  glTranslatef(m_x * sx - cx, height - m_y * sy - m_frame_height * m_scale_y * sy + cy, 0.0f);
  glScalef(m_scale_x, m_scale_y, 1.0f);
  const float angle = m_spinning ? m_spin_angle : m_rotation;
  if (angle != 0.0f) {
    float px = 0.0f, py = 0.0f;
    // Pivots are in the quad's window-pixel units, set after glScalef so they scale with the quad.
    switch (m_pivot) {
      case kPivotTopLeft: px = 0.0f, py = m_frame_height * sy; break;
      case kPivotTopRight: px = m_frame_width * sx, py = m_frame_height * sy; break;
      case kPivotBottomLeft: px = 0.0f, py = 0.0f; break;
      case kPivotBottomRight: px = m_frame_width * sx, py = 0.0f; break;
      default: px = m_frame_width * sx / 2.0f, py = m_frame_height * sy / 2.0f; break;
    }
    glTranslatef(px, py, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glTranslatef(-px, -py, 0.0f);
  }
  // Texels drawn one to one onto whole pixels are sampled at their centres, where
  // linear filtering returns the texel itself: nearest sampling gives the same pixels
  // for far less work on a software rasteriser. The texture goes back to linear at
  // once, as every other user of it expects.
  const bool nearest = OneToOne(sx, sy, u0, v_bottom);
  if (nearest) SetNearest(true);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, m_indices);
  if (nearest) SetNearest(false);
  glPopMatrix();

  // Returns to a fixed state (no texturing, blending or culling, replace mode) that later drawing
  // starts from.
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_CULL_FACE);
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void GLTexture::ApplyDrawState(const GLScreen* screen) const {
  const float tint_alpha = screen->m_tint[3];
  glEnable(GL_TEXTURE_2D);
  // TextureId is not const because it may upload the picture and stamp its draw time.
  glBindTexture(GL_TEXTURE_2D, const_cast<GLTexture*>(this)->TextureId());
  // A set colour tints the picture; otherwise a fading screen fades it; otherwise the
  // texels are drawn as they are.
  float alpha = 1.0f;
  if (m_color[3] > 0.0f) {
    // Colour alpha 0.5 on a screen tint alpha of 0.8 draws at 0.4.
    alpha = m_color[3] * tint_alpha;
    glColor4f(m_color[0], m_color[1], m_color[2], alpha);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else if (tint_alpha < 1.0f) {
    alpha = tint_alpha;
    glColor4f(screen->m_tint[0], screen->m_tint[1], screen->m_tint[2], tint_alpha);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }
  // An opaque picture at full alpha replaces what is under it: blending would give the
  // same pixels at the cost of reading every one of them back.
  if (alpha >= 1.0f && IsOpaque()) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
}

// Only an uploaded file picture can be opaque; adopted GL textures are always blended.
bool GLTexture::IsOpaque() const { return m_picture && m_picture->texture != 0 && m_picture->opaque; }
