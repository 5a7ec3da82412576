/*
 * Owns one texture per slot of the kSlots table and loads them in two steps: LoadLoadingImages
 * fills the slots before kLoadingSlots so DrawLoadingScreen can run, then LoadImages fills the
 * rest. The textures are shared, since other classes draw them through Image, so the drawing
 * helpers here put back any size, scale or colour they change.
 */
#include "media/GameSharedImage.h"

#include "TolvanVersion.h"

#include <algorithm>
#include <cstdio>

#include "app/GameLogic.h"
#include "framework/Log.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"

namespace {

struct SlotInfo {
  const char* name;
  int columns, rows;
  int width, height;  // display size of the whole sheet
  int anim_ms;        // frame interval, 0 for none
};

// Load order; the index is the slot.
const SlotInfo kSlots[] = {
#include "media/GameSharedImageSlots.inc"
};
static_assert(sizeof(kSlots) / sizeof(kSlots[0]) == GameSharedImage::kSlotCount);

// The loading screen's clouds: centre and scale.
struct CloudPlace {
  float x, y, scale;
};
constexpr CloudPlace kClouds[4] = {{640.0f, 153.6f, 1.0f}, {640.0f, 450.0f, 1.0f}, {710.0f, 157.0f, 1.2f},
                                   {640.0f, 617.5f, 1.0f}};

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

GameSharedImage::GameSharedImage() {
  // Every slot gets a texture object up front, so m_images holds no null pointer even before
  // loading.
  for (GLTexture*& t : m_images) t = new GLTexture();
  std::snprintf(m_version_text, sizeof(m_version_text), "Ver %d.%d.%d build %d", kTolvanVersionMajor, kTolvanVersionMinor,
                kTolvanVersionPatch, kTolvanBuildNumber);
}

GameSharedImage::~GameSharedImage() {
  for (GLTexture*& t : m_images) ZBSafeRelease(t);
}

const char* GameSharedImage::SlotName(int slot) {
  return slot >= 0 && slot < kSlotCount ? kSlots[slot].name : nullptr;
}

int GameSharedImage::LoadRange(int first, int end) {
  char path[300];
  // From the game logic's resource package when it has one, else the loose files.
  GameLogic* logic = GameLogic::InstanceIfAny();
  void* package = logic ? logic->m_package : nullptr;
  for (int i = first; i < end; ++i) {
    const SlotInfo& s = kSlots[i];
    std::snprintf(path, sizeof(path), "./raw/%s", s.name);
    // The first failure stops the range and returns 0: slots before it stay loaded, and later ones
    // stay empty.
    if (!m_images[i]->Create(path, package, s.columns, s.rows)) {
      Log(LOG_FATAL, "[ERROR]: GameSharedImage::LoadImages| %s", path);
      return 0;
    }
    m_images[i]->SetSize(static_cast<float>(s.width), static_cast<float>(s.height));
    if (s.anim_ms > 0) m_images[i]->StartAnimation(s.anim_ms);
  }
  return 1;
}

int GameSharedImage::LoadLoadingImages() { return LoadRange(0, kLoadingSlots); }

int GameSharedImage::LoadImages() { return LoadRange(kLoadingSlots, kSlotCount); }

void GameSharedImage::DrawLoadingScreen() {
  m_images[kLoadingBg]->Draw(0, 0.0f, 0.0f, 0);
  for (int i = 0; i < 4; ++i) {
    GLTexture* cloud = m_images[kCloud1 + i];
    const CloudPlace& c = kClouds[i];
    // Only the cloud with a scale other than 1 (the third, at 1.2) is rescaled, and it is set back
    // to 1 after drawing.
    if (c.scale != 1.0f) cloud->SetScale(c.scale, c.scale);
    cloud->Draw(0, c.x, c.y, 1);
    if (c.scale != 1.0f) cloud->SetScale(1.0f, 1.0f);
  }
  GLSurface* surface = GLSurface::InstanceIfAny();
  GLFont* font = surface ? surface->Font(0) : nullptr;
  if (font) {
    font->SetFaceSize(11);
    font->DrawTextAt(1267.0f, 696.0f, m_version_text, GLFont::kAlignRight | GLFont::kAlignVCentre, kWhite);
  }
}

void GameSharedImage::DrawDim(float progress, bool reverse) {
  GLTexture* gray = m_images[kBgGray];
  // Progress is clamped to 0.01..1 before reversing, so 0 draws alpha 0.01, or 0.99 reversed, and
  // 0.3 reversed draws 0.7.
  float alpha = std::clamp(progress, 0.01f, 1.0f);
  if (reverse) alpha = 1.0f - alpha;
  float saved[4];
  // Colour and display size are saved and restored because the gray texture is the shared slot
  // image; it is stretched to the full 1280 x 720 only for this draw.
  std::copy(gray->m_color, gray->m_color + 4, saved);
  const float w = gray->m_display_width, h = gray->m_display_height;
  gray->SetSize(1280.0f, 720.0f);
  gray->SetColor(saved[0], saved[1], saved[2], alpha);
  gray->Draw(0, 0.0f, 0.0f, 0);
  gray->SetColor(saved[0], saved[1], saved[2], saved[3]);
  gray->SetSize(w, h);
}
