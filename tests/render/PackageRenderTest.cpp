// The art shipped as one package must look exactly like the loose files: the kit's
// raw/ folder is packed with the build's packing tool (plain names, and names and data
// scrambled with a key), then the same pictures and text line are drawn once from the
// loose files and once from each package, from a folder without raw/, and the frames
// are compared pixel for pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/ResourcePackage.h"
#include "gfx/GLFont.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "render/TexRenderEnv.h"

#ifndef TOLVAN_PACK_TOOL
#define TOLVAN_PACK_TOOL ""
#endif

namespace {

namespace fs = std::filesystem;
using texrender::Frame;

const float kWhite[4] = {1, 1, 1, 1};

struct Picture {
  const char* name;
  int columns, rows;
  float width, height;  // display size of the whole sheet
  int frame;
  float x, y;
};

// A background, a sheet frame, a picture from a subfolder and a button state.
const Picture kPictures[] = {
    {"./raw/loading_bg.png", 1, 1, 1280, 720, 0, 0, 0},
    {"./raw/card.png", 15, 4, 1485, 516, 57, 100, 80},          // the ace of spades
    {"./raw/item/emoticon01.png", 4, 9, 400, 900, 5, 300, 60},  // found by its last component
    {"./raw/btn_close_b.png", 3, 1, 297, 70, 1, 520, 90},
};

// Draws the pictures and a Thai and Latin text line with the art of `package` (null:
// the loose files of the working folder) and returns the frame.
Frame Draw(ResourcePackage* package) {
  texrender::BeginFrame();
  GLSurface* surface = GLSurface::Instance();
  EXPECT_EQ(1, surface->Initialize(0, package));
  GLFont* font = surface->Font(0);
  EXPECT_TRUE(font && font->IsInitialised()) << (package ? "font from the package" : "font file");
  for (const Picture& p : kPictures) {
    GLTexture t;
    EXPECT_EQ(1, t.Create(p.name, package, p.columns, p.rows)) << p.name;
    EXPECT_TRUE(t.HasTexture()) << p.name;
    t.SetSize(p.width, p.height);
    t.Draw(p.frame, p.x, p.y, 0);
  }
  if (font && font->IsInitialised()) {
    font->SetFaceSize(40);
    font->DrawTextAt(640, 600, "Tolvan \xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\xaa\xe0\xb8\x94\xe0\xb8\xb5 123", 5,
                     kWhite);
  }
  Frame f = texrender::Read();
  GLSurface::DestroyInstance();  // the next draw starts from a fresh font slot
  return f;
}

int DifferingPixels(const Frame& a, const Frame& b) {
  int n = 0;
  for (size_t i = 0; i < a.px.size(); i += 4)
    if (a.px[i] != b.px[i] || a.px[i + 1] != b.px[i + 1] || a.px[i + 2] != b.px[i + 2]) ++n;
  return n;
}

class PackageRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!texrender::EnsureContext()) GTEST_SKIP() << "no GL context on the offscreen driver";
    kit = texrender::KitFolder();
    if (kit.empty()) GTEST_SKIP() << "the asset kit is not generated in this build";
    if (!*TOLVAN_PACK_TOOL || !fs::exists(TOLVAN_PACK_TOOL)) GTEST_SKIP() << "no packing tool in this build";
    work = fs::temp_directory_path() / ("tolvan-package-render-" + std::to_string(getpid()));
    fs::create_directories(work / "empty");
  }
  void TearDown() override {
    std::error_code ec;
    if (!work.empty()) fs::remove_all(work, ec);
    GLSurface::DestroyInstance();
  }

  // Packs the kit's raw/ with the tool and `options`; the package file's path.
  std::string Pack(const std::string& file, const std::string& options) {
    const std::string out = (work / file).string();
    const std::string command = std::string(TOLVAN_PACK_TOOL) + " " + options + " '" + out + "' '" + kit + "/raw'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return out;
  }

  std::string kit;
  fs::path work;
};

TEST_F(PackageRender, PicturesAndTextFromThePackageMatchTheLooseFiles) {
  Frame loose;
  texrender::InFolder(kit, [&] { loose = Draw(nullptr); });
  texrender::SavePng(loose, texrender::OutDir() + "/package_loose.png");
  // Not an empty frame: the background and the text are there.
  EXPECT_FALSE(loose.IsBlack(640, 100));
  EXPECT_FALSE(loose.IsBlack(150, 150));

  struct Variant {
    const char* file;
    const char* options;
  } variants[] = {
      {"plain.pak", ""},
      {"keyed.pak", "--key=Tolvan-Art --scramble"},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.file);
    ResourcePackage package;
    ASSERT_EQ(1, package.Open(Pack(v.file, v.options).c_str()));
    EXPECT_GT(package.EntryCount(), 200);
    Frame packed;
    // A folder without raw/: every picture and the face must come from the package.
    texrender::InFolder((work / "empty").string(), [&] { packed = Draw(&package); });
    texrender::SavePng(packed, texrender::OutDir() + "/package_" + fs::path(v.file).stem().string() + ".png");
    EXPECT_EQ(0, DifferingPixels(loose, packed));
  }
}

TEST_F(PackageRender, APictureMissingFromThePackageIsNotReadFromItsLooseFile) {
  fs::create_directories(work / "small");
  fs::copy_file(kit + "/raw/card.png", work / "small" / "card.png");
  const std::string out = (work / "small.pak").string();
  const std::string command = std::string(TOLVAN_PACK_TOOL) + " '" + out + "' '" + (work / "small").string() + "'";
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  ResourcePackage package;
  ASSERT_EQ(1, package.Open(out.c_str()));
  texrender::InFolder(kit, [&] {
    ASSERT_TRUE(fs::exists("raw/loading_bg.png"));
    GLTexture t;
    EXPECT_EQ(0, t.Create("./raw/loading_bg.png", &package, 1, 1)) << "the loose file is not a fallback";
    EXPECT_FALSE(t.HasTexture());
    EXPECT_EQ(1, t.Create("./raw/CARD.PNG", &package, 15, 4)) << "names match without regard to case";
    EXPECT_EQ(1485.0f / 15, t.FrameWidth());
  });
}

}  // namespace
