/*
 * Drives two loading indicators: a separate splash window fed RGBA pictures decoded from PNG files
 * or package entries, and an overlay drawn over the GL scene, either as a spinner on the
 * background picture or as a rounded bar with a message and a spinner. The setters take m_lock and
 * update the timing, kind, message and window fields. StepOverlay reads the same fields under that
 * lock on each frame to decide whether the overlay has ended and whether its start delay has
 * passed. DrawOverlay then draws without the lock, except while it copies the message.
 * LoadPictures has to run before the window can show anything, and the destructor stops the window
 * thread before it releases the picture.
 */
#include "media/GameSplash.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/GameLogic.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/Paths.h"
#include "framework/ResourcePackage.h"
#include "gfx/GLFont.h"
#include "gfx/GLImageDecoder.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "media/GameSharedImage.h"

namespace {

// The background serves twice: as the splash window's backdrop and as the overlay texture that the
// spinner kind draws.
constexpr char kBackgroundPng[] = "./raw/splash_bg.png";
constexpr char kSpinnerPng[] = "./raw/splash_01.png";

// The game logic's resource package, null when the art is loose files.
void* Package() {
  GameLogic* logic = GameLogic::InstanceIfAny();
  return logic ? logic->m_package : nullptr;
}

// A PNG file (or the package entry of that name) as an RGBA picture; false when
// missing or broken.
bool LoadPicture(const char* path, SplashWindow::Picture* out) {
  std::string bytes;
  // With a package, the entry is looked up by its full path string, and unique_ptr<uint8_t[]>
  // frees the returned buffer after it has been copied into bytes.
  if (void* package = Package()) {
    int size = 0;
    std::unique_ptr<uint8_t[]> data(static_cast<ResourcePackage*>(package)->GetDataFromName(path, &size));
    if (!data) return false;
    bytes.assign(reinterpret_cast<const char*>(data.get()), static_cast<size_t>(size));
  } else if (!ReadWholeFile(path, &bytes)) {
    return false;
  }
  DecodedImage img;
  if (!DecodePngMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &img)) return false;
  out->width = img.width;
  out->height = img.height;
  // The output always has 4 bytes per pixel; for example, a 2x1 grey-plus-alpha image gives 8
  // bytes, and each pixel (g, a) becomes (g, g, g, a).
  out->rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* s = img.Pixel(x, y);
      uint8_t* d = &out->rgba[(static_cast<size_t>(y) * img.width + x) * 4];
      // One channel is grey and made opaque, two are grey plus alpha, three are RGB and made
      // opaque; any other count is copied as 4 bytes as they stand.
      switch (img.channels) {
        case 1: d[0] = d[1] = d[2] = s[0], d[3] = 255; break;
        case 2: d[0] = d[1] = d[2] = s[0], d[3] = s[1]; break;
        case 3: d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255; break;
        default: std::memcpy(d, s, 4); break;
      }
    }
  }
  return true;
}

}  // namespace

GameSplash::GameSplash() = default;

GameSplash::~GameSplash() {
  // The window thread goes first: nothing may outlive the object it reads.
  m_window.Stop();
  m_message[0] = '\0';
  ZBSafeRelease(m_picture);
}

int GameSplash::LoadPictures() {
  // The texture is allocated on the first call only; later calls run Create on the same object
  // again.
  if (!m_picture) m_picture = new GLTexture();
  // A failure here fails the whole load, while missing window pictures only log a warning and
  // still return 1.
  if (!m_picture->Create(kBackgroundPng, Package(), 1, 1)) return 0;
  m_picture->SetSize(64.0f, 64.0f);
  if (!LoadWindowPictures(kBackgroundPng, kSpinnerPng))
    Log(LOG_WARNING, "[WARNING]: GameSplash::LoadPictures| no window pictures, the splash window stays hidden");
  return 1;
}

bool GameSplash::LoadWindowPictures(const char* background_png, const char* spinner_png) {
  SplashWindow::Picture bg, spin;
  // Both decodes happen before the lock is taken, so file and PNG work never holds up the other
  // setters or StepOverlay; the spinner is not read if the background fails.
  const bool ok = LoadPicture(background_png, &bg) && LoadPicture(spinner_png, &spin);
  std::lock_guard<std::mutex> g(m_lock);
  if (ok) m_window.SetPictures(std::move(bg), std::move(spin));
  else m_window.SetPictures({}, {});
  return ok;
}

void GameSplash::SetOwnerWindow(unsigned long xwindow) {
  std::lock_guard<std::mutex> g(m_lock);
  m_window.SetOwner(xwindow);
}

// The caller holds m_lock. A new overlay gets exactly timeout_ms. A running one gets timeout_ms
// plus the time since its last refresh, counted from now: refreshed at 1000 and called at 1400
// with 3000, it gets timeout 3400 from start 1400, so it ends at 4800. Resetting m_overlay_start
// also restarts the delay before StepOverlay lets it draw.
void GameSplash::ShowLoadingLocked(uint32_t timeout_ms) {
  const uint32_t now = GetTickMs();
  if (m_overlay_active) {
    m_overlay_timeout = timeout_ms + (now - m_overlay_refresh);
  } else {
    m_overlay_active = 1;
    m_overlay_timeout = timeout_ms;
  }
  m_overlay_start = now;
  m_overlay_refresh = now;
}

void GameSplash::ShowLoading(uint32_t timeout_ms, int kind) {
  std::lock_guard<std::mutex> g(m_lock);
  ShowLoadingLocked(timeout_ms);
  m_kind = kind;
}

void GameSplash::ExtendLoading(uint32_t timeout_ms) {
  std::lock_guard<std::mutex> g(m_lock);
  ShowLoadingLocked(timeout_ms);
}

// hide_window chooses what goes: the splash window, which is stopped only if it is shown, or the
// overlay. clear_kind resets the kind to the spinner in either case.
void GameSplash::HideLoading(int hide_window, int clear_kind) {
  std::lock_guard<std::mutex> g(m_lock);
  if (clear_kind) m_kind = kSpinner;
  if (hide_window) {
    if (m_window_shown) {
      m_window.Stop();
      m_window_shown = 0;
    }
  } else {
    m_overlay_active = 0;
  }
}

void GameSplash::SetSplashWindow(uint32_t timeout_ms, int show) {
  std::lock_guard<std::mutex> g(m_lock);
  const int want = show ? 1 : 0;
  // A repeated call with the same wish returns here, so a second show does not restart the
  // window's time-out or its thread.
  if (want == m_window_shown) return;
  m_window_shown = want;
  if (want) {
    m_window_timeout = timeout_ms;
    m_window_start = GetTickMs();
    // Without a display or pictures this returns at once and nothing appears.
    m_window.Start(kTitle);
  } else {
    m_window.Stop();
  }
}

void GameSplash::SetMessage(const char* utf8) {
  std::lock_guard<std::mutex> g(m_lock);
  // The message is truncated to fit m_message and always terminated; a null pointer clears it.
  std::snprintf(m_message, sizeof(m_message), "%s", utf8 ? utf8 : "");
}

// A default OverlayFrame means nothing to draw. Apart from HideLoading, only this method ends the
// overlay on a time-out, so it has to be called each frame for the time-outs to take effect.
GameSplash::OverlayFrame GameSplash::StepOverlay() {
  std::lock_guard<std::mutex> g(m_lock);
  OverlayFrame f;
  const uint32_t now = GetTickMs();
  // Either wait running past its time-out ends the overlay.
  if (m_window_shown && now - m_window_start > m_window_timeout) m_overlay_active = 0;
  if (!m_overlay_active) return f;
  if (now - m_overlay_start > m_overlay_timeout) {
    m_overlay_active = 0;
    return f;
  }
  // The kind picks how long the overlay waits before it first appears; a wait shorter than that
  // delay never draws anything.
  const uint32_t delay = m_kind == kSpinner ? kSpinnerDelayMs : kMessageBarDelayMs;
  f.kind = m_kind;
  f.draw = now - m_overlay_start >= delay;
  return f;
}

void GameSplash::DrawOverlay() {
  const OverlayFrame f = StepOverlay();
  if (!f.draw) return;
  GameSharedImage* images = GameSharedImage::InstanceIfAny();
  GLTexture* spinner = images ? images->Image(GameSharedImage::kSplash01) : nullptr;
  if (f.kind == kSpinner) {
    if (m_picture) m_picture->Draw(0, 640.0f, 360.0f, 1);
    if (spinner) spinner->Draw(-1, 640.0f, 360.0f, 1);
    return;
  }
  // Height of one row of the spinner sheet: a display height of 120 in 2 rows gives 60, which puts
  // the bar's centre at y 330.
  const float spinner_h = spinner && spinner->m_rows > 0 ? spinner->m_display_height / spinner->m_rows : 0.0f;
  const int y = static_cast<int>(360.0f - spinner_h / 2.0f);
  GLSurface* surface = GLSurface::InstanceIfAny();
  if (!surface) return;
  // The bar runs from x 440 to 840 and from 30 px above y to 30 px below it.
  surface->DrawRoundRect(440, y - 30, 840, y + 30, 10, 20, 1.0f, 34 / 255.0f, 56 / 255.0f, 113 / 255.0f,
                         220 / 255.0f, 1.0f, 1.0f, 1.0f, 200 / 255.0f);
  if (GLFont* font = surface->Font(0)) {
    char text[sizeof(m_message)];
    {
      // SetMessage can write m_message from another thread at the same time, so the copy is taken
      // under the lock and drawn from the local buffer.
      std::lock_guard<std::mutex> g(m_lock);
      std::memcpy(text, m_message, sizeof(text));
    }
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    font->SetFaceSize(18);
    font->DrawTextAt(520.0f, static_cast<float>(y), text, GLFont::kAlignVCentre, kWhite);
  }
  // The spinner sits at x 480, to the left of the text, which starts at x 520.
  if (spinner) spinner->Draw(-1, 480.0f, static_cast<float>(y), 1);
}

bool GameSplash::IsSplashShown() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_window_shown != 0;
}

bool GameSplash::IsLoadingActive() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_overlay_active != 0;
}

int GameSplash::OverlayKind() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_kind;
}
