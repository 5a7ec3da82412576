#pragma once
// The shared images marked as loaded without GL: a texture id is enough for a widget to
// bind its image, so scenes are created with no drawing surface (scene tests, fuzzing).
#include <cstring>

#include "gfx/GLTexture.h"
#include "media/GameSharedImage.h"

namespace scene_test {

// Marks a shared image as loaded (or not) by its file name. A loaded image has frames
// of 100 x 60 units, so a button made from it covers (x, y)-(x + 100, y + 60).
inline void SetImageLoaded(const char* name, bool loaded) {
  GameSharedImage* images = GameSharedImage::Instance();
  for (int slot = 0; slot < GameSharedImage::kSlotCount; ++slot) {
    if (std::strcmp(GameSharedImage::SlotName(slot), name) != 0) continue;
    GLTexture* t = images->Image(slot);
    t->m_texture_id = loaded ? 7u : GLTexture::kNoTexture;
    t->m_frame_width = 100.0f;
    t->m_frame_height = 60.0f;
  }
}
inline void SetAllImagesLoaded(bool loaded) {
  for (int slot = 0; slot < GameSharedImage::kSlotCount; ++slot)
    SetImageLoaded(GameSharedImage::SlotName(slot), loaded);
}

}  // namespace scene_test
