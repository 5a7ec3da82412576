#pragma once
// The shared pictures of the asset kit loaded for a render suite: the kit's folder, the
// font of slot 0 and every shared image, on the offscreen GL context.
#include <gtest/gtest.h>

#include <string>

#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "gfx/GLSurface.h"
#include "media/GameSharedImage.h"
#include "render/TexRenderEnv.h"

namespace texrender {

struct SharedImageKit {
  std::string folder;  // empty: no context or no kit in this build folder
  bool loaded = false;

  void Load() {
    if (!EnsureContext()) return;
    folder = KitFolder();
    if (folder.empty()) return;
    InFolder(folder, [this] {
      GLSurface::Instance()->Initialize(0, nullptr);
      loaded = GameSharedImage::Instance()->LoadLoadingImages() && GameSharedImage::Instance()->LoadImages();
    });
  }
};

// A suite of real screens drawn with the kit, in Thai: the kit is loaded once for the
// suite, each test starts from a fresh surface and the shared data's defaults (a test
// that has neither GL nor the kit is skipped).
class KitScreensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kit.Load();
    InitLanguageMessages(kLanguageEditionThai);
  }
  static void TearDownTestSuite() { GameSharedImage::DestroyInstance(); }
  void SetUp() override {
    if (!kit.loaded) GTEST_SKIP() << "no GL context or no generated art in this build folder";
    InFolder(kit.folder, [] { GLSurface::Instance()->Initialize(0, nullptr); });
    GameSharedData::Instance()->ResetDefaults();
  }
  void TearDown() override { GameSharedData::Instance()->ResetDefaults(); }

  static inline SharedImageKit kit;
};

}  // namespace texrender
