#include "gfx/GLFont.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "framework/Log.h"
#include "framework/ResourcePackage.h"
#include "framework/StringUtil.h"
#include "gfx/GLWindowScreen.h"
#include "gfx/TextDrawRecorder.h"
#include "gfx/ThaiShaper.h"

namespace {

// The face file at `path`, mapped once for every font that draws with it while one holds
// it: a face made from the path would map the file anew, and the pages each of a dozen
// maps touches count apart. A file changed since (size or time) is mapped again. Null
// when it cannot be mapped. Main thread (fonts are made there).
std::shared_ptr<const GLFont::FaceFile> MapFaceFile(const std::string& path) {
  struct Known {
    std::string path;
    int64_t stamp;
    std::weak_ptr<const GLFont::FaceFile> file;
  };
  static std::vector<Known> known;
  known.erase(std::remove_if(known.begin(), known.end(), [](const Known& k) { return k.file.expired(); }),
              known.end());
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  const int64_t stamp = static_cast<int64_t>(st.st_size) * 1000003 + st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  for (const Known& k : known) {
    if (k.path != path || k.stamp != stamp) continue;
    if (auto held = k.file.lock()) {
      close(fd);
      return held;
    }
  }
  void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (data == MAP_FAILED) return nullptr;
  auto file = std::make_shared<GLFont::FaceFile>(static_cast<const unsigned char*>(data), static_cast<size_t>(st.st_size));
  known.push_back({path, stamp, file});
  return file;
}

const GLScreen* Screen() { return GLWindowScreen::Instance(); }

// Shapes `text` (n characters) into `out`; returns the shaped length. Strings without
// Thai marks are copied as they are.
int Shape(const wchar_t* text, size_t n, wchar_t* out) {
  if (!NeedsThaiShaping(text, n)) {
    if (n > GLFont::kMaxChars) n = GLFont::kMaxChars;
    std::wmemcpy(out, text, n);
    out[n] = 0;
    return static_cast<int>(n);
  }
  return static_cast<int>(ShapeThaiText(text, n, out, GLFont::kMaxChars));
}

}  // namespace

size_t Utf8ToWideFixed(const char* utf8, wchar_t* out) {
  out[0] = 0;
  if (!utf8) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  size_t avail = std::strlen(utf8);
  size_t n = 0;
  while (avail > 0) {
    int len = Utf8SequenceLength(p, avail);
    if (len <= 0 || n >= GLFont::kMaxChars) {
      out[0] = 0;
      return 0;
    }
    out[n++] = static_cast<wchar_t>(DecodeUtf8(p, len));
    p += len;
    avail -= len;
  }
  out[n] = 0;
  return n;
}

GLFont::GLFont(int screen_width, int screen_height) : m_screen_width(screen_width), m_screen_height(screen_height) {}

GLFont::~GLFont() {
  DeleteFaces();
  delete[] m_package_buffer;
  m_package_buffer = nullptr;
}

GLFont::FaceFile::~FaceFile() { munmap(const_cast<unsigned char*>(data), size); }

FTFont* GLFont::MakeFont(int type) const {
  const unsigned char* b = m_package_buffer;
  size_t n = static_cast<size_t>(m_package_size);
  if (!b && m_face_file) {
    b = m_face_file->data;
    n = m_face_file->size;
  }
  if (b) {
    switch (type) {
      case kOutline: return new FTOutlineFont(b, n);
      case kPolygon: return new FTPolygonFont(b, n);
      case kTexture: return new FTTextureFont(b, n);
      default: return new FTBufferFont(b, n);
    }
  }
  const char* path = m_file_path.empty() ? m_name : m_file_path.c_str();
  switch (type) {
    case kOutline: return new FTOutlineFont(path);
    case kPolygon: return new FTPolygonFont(path);
    case kTexture: return new FTTextureFont(path);
    default: return new FTBufferFont(path);
  }
}

void GLFont::DeleteFaces() {
  for (SizedFace& f : m_faces) {
    delete f.font;
    f = SizedFace{};
  }
  m_current_face = 0;
  m_font = nullptr;
}

void GLFont::ResetFaces(FTFont* font) {
  DeleteFaces();
  m_faces[0].font = font;
  m_font = font;
}

void GLFont::Initialize(int type, void* from_package) {
  if (type < 0 || type > kBuffer) return;
  std::snprintf(m_name, sizeof m_name, "%s", kFontPath);
  m_type = type;
  m_resolution = 88;
  if (!from_package) {
    Log(LOG_TRACE, "GLFont::Initialize ... file mode : %s", m_name);
    DeleteFaces();  // faces made from package bytes go before the bytes do
    delete[] m_package_buffer;
    m_package_buffer = nullptr;
    m_package_size = 0;
    char resolved[PATH_MAX];
    m_file_path = realpath(m_name, resolved) ? resolved : m_name;
    // Unreadable: the faces open the path, which reports why.
    m_face_file = MapFaceFile(m_file_path);
  } else {
    // The package handle is the game logic's ResourcePackage; a missing entry leaves
    // the font uninitialised.
    int size = 0;
    uint8_t* data = static_cast<ResourcePackage*>(from_package)->GetDataFromName(m_name, &size);
    if (!data) return;
    DeleteFaces();  // the faces made from the old bytes go with them
    m_face_file.reset();
    delete[] m_package_buffer;
    m_package_buffer = data;
    m_package_size = size;
  }
  ResetFaces(MakeFont(type));
  if (from_package) Log(LOG_TRACE, "GLFont::Initialize ... raw mode : %s", m_name);
  if (m_font->Error()) {
    // A face that failed to open must not be sized or drawn (FTGL crashes on it): the
    // font stays uninitialised and every text measures as empty and draws nothing.
    Log(LOG_WARNING, "GLFont::Initialize | cannot open the face %s (error %d)", m_name, m_font->Error());
    DeleteFaces();
    return;
  }
  ApplyFaceSize(m_face_size);
  m_font->Depth(100.0f);
  m_initialised = 1;
}

int GLFont::ReloadFromPackage() {
  if (!m_initialised || !m_package_buffer) return 0;
  ResetFaces(MakeFont(m_type));
  if (m_font->Error()) {
    DeleteFaces();
    m_initialised = 0;
    return 0;
  }
  Log(LOG_TRACE, "SetFaceSize(reload) ***************** %d:%d", m_type, ScaledResolution());
  m_face_size = 10;
  ApplyFaceSize(10);
  m_font->Depth(100.0f);
  return 1;
}

int GLFont::ScaledResolution() const {
  // Glyphs are rasterised at the window's resolution; ties round to even, so scale 1.0
  // gives 88 (from 88.5) and 1.5 gives 132 (from 132.5).
  return static_cast<int>(std::nearbyint(m_resolution * Screen()->m_scale_x + 0.5));
}

namespace {
// Order of preference for the slot that takes a new size: a made but never sized face
// (the one Initialize made), then an empty slot, then the face unused for longest.
int SlotRank(const FTFont* font, unsigned size) { return font ? (size == 0 ? 0 : 2) : 1; }
}  // namespace

void GLFont::ApplyFaceSize(int size) {
  if (!m_font || size <= 0) return;
  const unsigned want = static_cast<unsigned>(size);
  const unsigned res = static_cast<unsigned>(ScaledResolution());
  // FTGL throws its glyph cache away on every FaceSize call, even for the size it
  // already has. Widgets set their size before each text, so the sizes in use keep a
  // face each, and a change of size mostly just selects the right one.
  int pick = 0;
  for (int i = 0; i < kSizedFaces; ++i) {
    SizedFace& f = m_faces[i];
    if (f.font && f.size == want && f.resolution == res) {
      f.last_use = ++m_use_clock;
      m_current_face = i;
      m_font = f.font;
      return;
    }
    const int rank = SlotRank(f.font, f.size), best = SlotRank(m_faces[pick].font, m_faces[pick].size);
    if (rank < best || (rank == 2 && best == 2 && f.last_use < m_faces[pick].last_use)) pick = i;
  }
  if (!m_faces[pick].font) {
    FTFont* made = MakeFont(m_type);
    if (made->Error()) {
      // No further face can be opened: resize the current one, as a lone font would.
      delete made;
      pick = m_current_face;
    } else {
      made->Depth(100.0f);
      m_faces[pick].font = made;
    }
  }
  SizedFace& f = m_faces[pick];
  // FTGL's size object hands FreeType the resolution of the previous FaceSize call
  // (none, meaning 72, on a new face) and ignores a call that repeats its last size and
  // resolution: a face new to this resolution is first sized once to a neighbouring
  // size, or its glyphs would come out at the old resolution.
  if (f.resolution != res) f.font->FaceSize(want + 1, res);
  f.font->FaceSize(want, res);
  f.font->Outset(size * 0.05f, size * 0.1f);
  ++m_ftgl_resizes;
  f.size = want;
  f.resolution = res;
  f.last_use = ++m_use_clock;
  m_current_face = pick;
  m_font = f.font;
}

void GLFont::SetFaceSize(int size) {
  if (!m_initialised || !m_font || size == m_face_size) return;
  m_face_size = static_cast<int>(size * 0.94);
  ApplyFaceSize(m_face_size);
}

void GLFont::MeasureShaped(const wchar_t* text, int n, int* width, int* height) const {
  const GLScreen* screen = Screen();
  float advance = 0.0f, ascender = 0.0f;
  if (m_font) {
    advance = n > 0 ? m_font->Advance(text, n, FTPoint(m_face_size * m_letter_spacing, m_line_spacing, 0.0)) : 0.0f;
    ascender = m_font->Ascender();
  }
  int w = static_cast<int>(advance + 0.5f);
  int h = static_cast<int>(ascender + 0.5f);
  w = static_cast<int>(m_scale_x * w + 0.5f);
  h = static_cast<int>(m_scale_y * h + 0.5f);
  *width = static_cast<int>(screen->m_inv_scale_x * w + 0.5f);
  *height = static_cast<int>(screen->m_inv_scale_y * h + 0.5f);
}

GLTextBox GLFont::MeasureTextW(const wchar_t* text) {
  GLTextBox box{0, 0, 0, 0};
  if (!text) return box;
  wchar_t shaped[kMaxChars + 1];
  size_t n = std::wcslen(text);
  if (n > kMaxChars) n = 0;  // too long for the buffers: measures as empty
  int len = Shape(text, n, shaped);
  MeasureShaped(shaped, len, &box.right, &box.bottom);
  return box;
}

GLTextBox GLFont::MeasureText(const char* utf8) {
  GLTextBox box{0, 0, 0, 0};
  if (!utf8) return box;
  wchar_t wide[kMaxChars + 1];
  wchar_t shaped[kMaxChars + 1];
  size_t n = Utf8ToWideFixed(utf8, wide);
  int len = Shape(wide, n, shaped);
  MeasureShaped(shaped, len, &box.right, &box.bottom);
  return box;
}

void GLFont::DrawShaped(int flags, const GLTextBox& box, const wchar_t* text, int n, const float colour[4]) {
  int x = box.left;
  int y = box.top;
  if (flags & (kAlignCentre | kAlignRight | kAlignVCentre | kAlignBottom)) {
    int w = 0, h = 0;
    MeasureShaped(text, n, &w, &h);
    if (flags & kAlignCentre) {
      x = box.left + (box.right - box.left) / 2 - w / 2;
    } else if (flags & kAlignRight) {
      x = box.right - w;
    }
    if (flags & kAlignVCentre) {
      y = (box.bottom - box.top > h) ? box.top + (box.bottom - box.top - h) / 2 : box.top + (box.bottom - box.top) / 2 - h / 2;
    } else if (flags & kAlignBottom) {
      y = (box.bottom - box.top > h) ? box.bottom - h : box.top;
    }
  }
  if (!m_initialised) return;
  if (WantsHalo(colour)) {
    static constexpr float kAround[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const float halo[4] = {m_halo[0], m_halo[1], m_halo[2], m_halo[3] * colour[3]};
    const float d = m_halo_width;
    s_decoration = true;
    for (const auto& o : kAround)
      RenderShaped(text, n, static_cast<float>(x) + o[0] * d, static_cast<float>(y) + o[1] * d, halo);
    s_decoration = false;
  }
  RenderShaped(text, n, static_cast<float>(x), static_cast<float>(y), colour);
}

bool GLFont::WantsHalo(const float colour[4]) const {
  if (m_halo[3] <= 0.0f || m_halo_width <= 0.0f || colour[3] <= 0.0f) return false;
  auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  const float luminance = 0.2126f * linear(colour[0]) + 0.7152f * linear(colour[1]) + 0.0722f * linear(colour[2]);
  return luminance >= kLightText;
}

void GLFont::DrawTextW(int flags, const GLTextBox& box, const wchar_t* text, const float colour[4]) {
  if (!text) return;
  wchar_t shaped[kMaxChars + 1];
  size_t n = std::wcslen(text);
  if (n > kMaxChars) n = 0;
  int len = Shape(text, n, shaped);
  s_given = text;
  s_given_length = n;
  DrawShaped(flags, box, shaped, len, colour);
  s_given = nullptr;
}

void GLFont::DrawText(const char* utf8, int flags, const GLTextBox& box, const float colour[4]) {
  if (!utf8) return;
  wchar_t wide[kMaxChars + 1];
  wchar_t shaped[kMaxChars + 1];
  size_t n = Utf8ToWideFixed(utf8, wide);
  int len = Shape(wide, n, shaped);
  s_given = wide;
  s_given_length = n;
  DrawShaped(flags, box, shaped, len, colour);
  s_given = nullptr;
}

void GLFont::DrawTextAt(float x, float y, const char* utf8, int flags, const float colour[4]) {
  const GLTextBox box{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x), static_cast<int>(y)};
  DrawText(utf8, flags, box, colour);
}

void GLFont::RenderText(const wchar_t* text, float x, float y, const float colour[4]) {
  if (!text) return;
  wchar_t shaped[kMaxChars + 1];
  size_t n = std::wcslen(text);
  if (n > kMaxChars) n = 0;
  int len = Shape(text, n, shaped);
  s_given = text;
  s_given_length = n;
  RenderShaped(shaped, len, x, y, colour);
  s_given = nullptr;
}

void GLFont::DrawTicking(const char* ascii, int flags, const GLTextBox& box, const float colour[4]) {
  constexpr int kMax = 32;
  wchar_t glyph[kMax];
  int width[kMax];
  int n = 0, total = 0, h = 0;
  for (; ascii && ascii[n] && n < kMax; ++n) {
    glyph[n] = static_cast<wchar_t>(static_cast<unsigned char>(ascii[n]) & 0x7f);
    MeasureShaped(&glyph[n], 1, &width[n], &h);
    total += width[n];
  }
  int x = box.left;
  if (flags & kAlignCentre) x = box.left + (box.right - box.left) / 2 - total / 2;
  else if (flags & kAlignRight) x = box.right - total;
  const int vertical = flags & (kAlignVCentre | kAlignBottom);
  for (int i = 0; i < n; ++i) {
    DrawShaped(vertical, GLTextBox{x, box.top, x + width[i], box.bottom}, &glyph[i], 1, colour);
    x += width[i];
  }
}

void GLFont::RenderShaped(const wchar_t* shaped, int n, float x, float y, const float colour[4]) {
  if (!m_font || n <= 0) return;
  // FTGL's buffer font looks a string up in its cache of drawn strings by comparing the
  // first n characters only, when it is given a length: "1" drawn after "111,422" would
  // be drawn as "111,422". A terminated copy, given without a length, is compared whole.
  wchar_t text[kMaxChars + 1];
  if (n > static_cast<int>(kMaxChars)) n = static_cast<int>(kMaxChars);
  std::wmemcpy(text, shaped, static_cast<size_t>(n));
  text[n] = L'\0';
  const GLScreen* screen = Screen();
  const float sx = screen->m_scale_x;
  const float sy = screen->m_scale_y;
  const float tint_alpha = screen->m_tint[3];
  const float wx = sx * x;
  const float wy = m_vertical_mode == 1
                       ? static_cast<float>(screen->m_physical_height) - sy * y - sx * m_face_size
                       : static_cast<float>(m_screen_height) - y - m_face_size;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (m_type == kTexture || m_type == kBuffer) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const bool modulate = m_type == kBuffer && (colour[3] < 1.0f || tint_alpha < 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modulate ? GL_MODULATE : GL_REPLACE);
    glColor4f(colour[0], colour[1], colour[2], colour[3] * tint_alpha);
    glTranslatef(wx, wy, 0.0f);
    glScalef(m_scale_x, m_scale_y, 1.0f);
    if (!s_recorder || Record(text, colour, colour[3] * tint_alpha))
      m_font->Render(text, -1, FTPoint(), FTPoint(m_face_size * m_letter_spacing, m_line_spacing, 0.0),
                     FTGL::RENDER_ALL);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
  } else {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glTranslatef(wx, wy, 0.0f);
    glScalef(m_scale_x, m_scale_y, 1.0f);
    if (!s_recorder || Record(text, colour, colour[3] * tint_alpha))
      m_font->Render(text, -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
  }
  glPopMatrix();
}

bool GLFont::Record(const wchar_t* shaped, const float colour[4], float alpha) {
  // The glyphs' box in the font's units, through the matrices the text is drawn with
  // (the caller's translation, a scene's rise, the font's own scale, a clip's
  // projection) into window pixels, cut to the viewport (a clip draws nothing outside).
  const FTBBox bb = m_font->BBox(shaped, -1, FTPoint(), FTPoint(m_face_size * m_letter_spacing, m_line_spacing, 0.0));
  float mv[16], pr[16];
  GLint vp[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  glGetFloatv(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  auto to_window = [&](float x, float y, float* wx, float* wy) {
    const float ex = mv[0] * x + mv[4] * y + mv[12], ey = mv[1] * x + mv[5] * y + mv[13];
    const float cx = pr[0] * ex + pr[4] * ey + pr[12], cy = pr[1] * ex + pr[5] * ey + pr[13];
    *wx = static_cast<float>(vp[0]) + (cx + 1.0f) * 0.5f * static_cast<float>(vp[2]);
    *wy = static_cast<float>(vp[1]) + (cy + 1.0f) * 0.5f * static_cast<float>(vp[3]);
  };
  float x0, y0, x1, y1;
  to_window(static_cast<float>(bb.Lower().X()), static_cast<float>(bb.Lower().Y()), &x0, &y0);
  to_window(static_cast<float>(bb.Upper().X()), static_cast<float>(bb.Upper().Y()), &x1, &y1);
  x0 = std::fmax(x0, static_cast<float>(vp[0]));
  y0 = std::fmax(y0, static_cast<float>(vp[1]));
  x1 = std::fmin(x1, static_cast<float>(vp[0] + vp[2]));
  y1 = std::fmin(y1, static_cast<float>(vp[1] + vp[3]));
  const float h = static_cast<float>(Screen()->m_physical_height);
  DrawnText t;
  t.text = s_given ? s_given : shaped;
  t.length = s_given ? s_given_length : std::wcslen(shaped);
  t.left = x0;
  t.right = x1 > x0 ? x1 : x0;
  t.top = h - y1;
  t.bottom = y1 > y0 ? h - y0 : h - y1;
  for (int i = 0; i < 4; ++i) t.colour[i] = colour[i];
  t.alpha = alpha;
  t.face_size = m_face_size;
  t.decoration = s_decoration;
  t.inactive = s_inactive;
  return s_recorder->OnDrawText(t);
}
