// Keeps a window-sized RGBA texture attached to a framebuffer object, so the static bottom of a
// screen is painted once and then copied to the window each frame. Draw asks CanKeep whether the
// window's state allows the copy, Prepare creates or reuses the texture and framebuffer, a paint
// goes into the framebuffer only when the key or validity changes, and Copy draws one textured
// quad. The file-wide g_framebuffers caches driver support for every layer: Reload resets it to
// unknown, and an incomplete framebuffer forces it to 0.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/GLStaticLayer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "framework/Log.h"
#include "gfx/GLWindowScreen.h"

namespace {

// Framebuffer objects: GL 3.0, or the ARB extension on older contexts. Asked once per
// context (a reload asks again).
int g_framebuffers = -1;

bool HasFramebuffers() {
  // -1 means not yet asked on this context. The extension test is a plain substring search of the
  // extension string.
  if (g_framebuffers < 0) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    g_framebuffers = (version && version[0] >= '3' && version[0] <= '9') ||
                             (ext && std::strstr(ext, "GL_ARB_framebuffer_object"))
                         ? 1
                         : 0;
  }
  return g_framebuffers == 1;
}

// The model-view matrix places nothing: no transition is shifting the screen.
bool UnshiftedView() {
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // An exact comparison, so any translation pushed by BeginTransition makes the view count as
  // shifted.
  return std::memcmp(m, kIdentity, sizeof m) == 0;
}

}  // namespace

GLStaticLayer::~GLStaticLayer() {
  // Unregistered first, so the surface never reloads a layer that is being destroyed.
  if (m_registered) {
    if (GLSurface* s = GLSurface::InstanceIfAny()) s->UnregisterEntity(this);
    m_registered = false;
  }
  Release();
}

void GLStaticLayer::Release() {
  if (m_framebuffer) {
    GLuint fb = m_framebuffer;
    glDeleteFramebuffers(1, &fb);
  }
  if (m_texture) {
    GLuint t = m_texture;
    glDeleteTextures(1, &t);
  }
  // Zero names and size make the next Prepare build everything again.
  m_framebuffer = m_texture = 0;
  m_width = m_height = 0;
  m_valid = false;
}

int GLStaticLayer::Reload(void* arg) {
  (void)arg;
  // The names belonged to the old context: forget them without deleting.
  m_framebuffer = m_texture = 0;
  m_width = m_height = 0;
  m_valid = false;
  // The new context's driver is asked again for framebuffer support.
  g_framebuffers = -1;
  return 1;
}

bool GLStaticLayer::Prepare(int width, int height) {
  // Same size means the texture and framebuffer are reused; a new window size rebuilds both.
  if (m_texture && m_width == width && m_height == height) return true;
  Release();
  GLint bound = 0;
  // The caller's bound texture is saved and restored around the setup.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLuint t = 0, fb = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Nearest filtering: the texture is copied onto exactly as many pixels as it has.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  m_texture = t;
  m_framebuffer = fb;
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log(LOG_WARNING, "GLStaticLayer| the driver refuses a %dx%d layer (status 0x%x): drawn directly", width, height,
        status);
    Release();
    // With support forced off, CanKeep fails for every layer until a Reload, and they are all
    // drawn directly.
    g_framebuffers = 0;
    return false;
  }
  m_width = width;
  m_height = height;
  // Registered once, so a surface reload reaches Reload.
  if (!m_registered) m_registered = GLSurface::Instance()->RegisterEntity(this) != 0;
  return true;
}

void GLStaticLayer::Copy(int width, int height) const {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The quad spans 0..W and 0..H in the window-pixel projection set by ApplyFullViewport.
  const float v[8] = {0, 0, w, 0, w, h, 0, h};
  static const float kTexcoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  glEnable(GL_TEXTURE_2D);
  // Blending is off and the texture environment is REPLACE, so the texels overwrite what is below,
  // alpha included.
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, m_texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, v);
  glTexCoordPointer(2, GL_FLOAT, 0, kTexcoords);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_TEXTURE_2D);
}

bool GLStaticLayer::CanKeep() const {
  const GLScreen* screen = GLWindowScreen::Instance();
  const int width = screen->m_physical_width, height = screen->m_physical_height;
  // The whole window's viewport (no clip is open), nothing faded or shifted.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // A viewport smaller than the window means a clip is open.
  const bool whole = viewport[0] == 0 && viewport[1] == 0 && viewport[2] == width && viewport[3] == height;
  return s_keeping && width > 0 && height > 0 && whole && screen->m_tint[3] >= 1.0f && HasFramebuffers() && UnshiftedView();
}

void GLStaticLayer::Draw(uint64_t key, Painter paint, void* arg) {
  // Cleared first, so each direct-drawing return reports false.
  m_last_kept = false;
  const GLScreen* screen = GLWindowScreen::Instance();
  const int width = screen->m_physical_width, height = screen->m_physical_height;
  if (!CanKeep() || !Prepare(width, height)) {
    paint(arg);
    return;
  }
  // After a rebuild in Prepare, m_valid is false from Release, so a new size always repaints.
  if (!m_valid || key != m_key) {
    // Painted as the frame would be: from the window's clear colour, with the same
    // viewport and projection (the layer is the window's size).
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Only colour is cleared, with the window's clear colour, as BeginFrame would clear the
    // window.
    glClear(GL_COLOR_BUFFER_BIT);
    paint(arg);
    // Framebuffer 0 is the window again before the copy.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_key = key;
    m_valid = true;
    ++m_paints;
  }
  Copy(width, height);
  m_last_kept = true;
}
