/*
 * Render tests for textures and the shared picture cache on a real GL context. Each test builds a
 * picture in memory with Sheet, encodes it to PNG or JPEG, writes it under a per-process temp
 * folder, creates textures from it, draws into the frame SetUp began, and reads the frame back to
 * check pixels at logical coordinates. The cache is one instance for the whole program, so cache
 * tests take PictureCount, Uploads or UploadedTextureBytes first and compare against those
 * numbers, not against zero. Time-dependent tests install FakeTick so g_now is the only clock they
 * see; TearDown puts the real source back.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/ResourcePackage.h"
#include "gfx/GLImageDecoder.h"
#include "gfx/GLTexture.h"
#include "gfx/GLTextureCache.h"
#include "render/TexRenderEnv.h"
#include "unit/gfx/ImageEncode.h"

namespace {

using texrender::Frame;

// Sheet of `cols` x `rows` frames of fw x fh pixels; frame i filled with colours[i].
struct Rgba {
  uint8_t r, g, b, a;
};

// Frame index for tile (c, r) is r * cols + c, or c * rows + r when column_major; for a 1 x 3
// column-major sheet the bottom tile (c 0, r 2) takes colours[2]. `colours` must hold at least
// cols * rows entries.
std::vector<uint8_t> Sheet(int cols, int rows, int fw, int fh, const std::vector<Rgba>& colours, bool column_major = false) {
  const int w = cols * fw, h = rows * fh;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Tile column and row of this pixel, by integer division by the frame size.
      const int c = x / fw, r = y / fh;
      const Rgba& k = colours[column_major ? c * rows + r : r * cols + c];
      // Tightly packed RGBA rows, matching the 4-channel buffers handed to EncodePng.
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = k.r, p[1] = k.g, p[2] = k.b, p[3] = k.a;
    }
  return px;
}

// One folder per process id keeps concurrent test programs apart; a repeated name overwrites the
// earlier file.
std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  auto dir = std::filesystem::temp_directory_path() / ("tolvan-tex-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the path is returned and Create reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// Compares red, green and blue only; alpha is ignored. The uint8_t operands promote to int, so the
// differences cannot wrap.
bool Near(const uint8_t* p, int r, int g, int b, int tol = 12) {
  return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

// SetUp begins a frame cleared to black, so IsBlack in a test means nothing drew at that pixel.
class TextureRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!texrender::EnsureContext()) GTEST_SKIP() << "no GL context on the offscreen driver";
    texrender::BeginFrame();
  }
  // Keeps a fake clock installed by one test from reaching the next.
  void TearDown() override { SetTickSource(nullptr); }
  // A 4 x 1 sheet of 100 x 50 frames: red, green, blue, white.
  void LoadRgbw(GLTexture& t, const char* file = "rgbw.png") {
    // A 400 x 50 picture cut into 4 columns and 1 row by Create, giving 100 x 50 frames.
    auto px = Sheet(4, 1, 100, 50, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    ASSERT_EQ(1, t.Create(WriteTemp(file, testimg::EncodePng(px, 400, 50, 4)).c_str(), nullptr, 4, 1));
  }
};

TEST_F(TextureRender, SheetFrameLandsOnItsDesignRectangle) {
  GLTexture t;
  LoadRgbw(t);
  // Design size equal to the picture, so each of the 4 frames is 400 / 4 = 100 wide.
  t.SetSize(400, 50);
  EXPECT_EQ(100.0f, t.FrameWidth());
  // Last argument 0 anchors the top-left corner: the frame covers x 200..300, y 150..200, which
  // the probes just inside and just outside check.
  t.Draw(1, 200, 150, 0);  // green frame, top-left at (200, 150)
  // Anchor 1 centres the frame: it covers x 590..690, y 335..385.
  t.Draw(2, 640, 360, 1);  // blue frame centred on (640, 360)
  // Frame indices run 0..3, so 4 draws nothing at (950, 520).
  t.Draw(4, 900, 500, 0);  // past the last frame: nothing
  Frame f = texrender::Read();
  texrender::SavePng(f, texrender::OutDir() + "/texture_frames.png");
  EXPECT_TRUE(Near(f.At(201, 151), 0, 255, 0));
  EXPECT_TRUE(Near(f.At(298, 198), 0, 255, 0));
  EXPECT_TRUE(f.IsBlack(198, 160));
  EXPECT_TRUE(f.IsBlack(302, 160));
  EXPECT_TRUE(f.IsBlack(250, 202));
  EXPECT_TRUE(Near(f.At(591, 336), 0, 0, 255));
  EXPECT_TRUE(Near(f.At(688, 383), 0, 0, 255));
  EXPECT_TRUE(f.IsBlack(588, 360));
  EXPECT_TRUE(f.IsBlack(640, 387));
  EXPECT_TRUE(f.IsBlack(950, 520));
}

TEST_F(TextureRender, AlphaTintAndWindowTintApply) {
  GLTexture t;
  LoadRgbw(t);
  // Half alpha over the black clear gives about 255 * 0.5 = 128 green.
  t.SetColor(1, 1, 1, 0.5f);
  t.Draw(1, 100, 100, 0);  // half green over black
  t.SetColor(1, 0, 0, 1);
  t.Draw(3, 300, 100, 0);  // white frame tinted red
  t.SetColor(1, 1, 1, 0);
  t.Draw(3, 500, 100, 0);  // alpha 0: hidden
  t.SetColor(1, 1, 1, 1);
  // The window tint alpha multiplies every draw: a quarter of white is about 64. It is reset at
  // once because the screen is shared by every test.
  GLWindowScreen::Instance()->m_tint[3] = 0.25f;
  t.Draw(3, 700, 100, 0);  // a quarter of white
  GLWindowScreen::Instance()->m_tint[3] = 1.0f;
  Frame f = texrender::Read();
  EXPECT_TRUE(Near(f.At(150, 120), 0, 128, 0, 6));
  EXPECT_TRUE(Near(f.At(350, 120), 255, 0, 0));
  EXPECT_TRUE(f.IsBlack(550, 120));
  EXPECT_TRUE(Near(f.At(750, 120), 64, 64, 64, 6));
}

TEST_F(TextureRender, RotationTurnsAboutThePivot) {
  GLTexture t;
  LoadRgbw(t);
  t.m_rotation = 90;
  t.m_pivot = GLTexture::kPivotCentre;
  // Turning a quarter about the centre (250, 225) makes the frame span x 225..275, y 175..275, so
  // y 180 and 270 are lit and x 210 and 290 are not.
  t.Draw(1, 200, 200, 0);  // 100 x 50 green, centre (250, 225): becomes 50 x 100
  t.m_pivot = GLTexture::kPivotBottomLeft;
  // Drawn at (600, 300) with height 50, the frame's bottom-left corner is (600, 350).
  t.Draw(2, 600, 300, 0);  // blue, turned about its bottom-left corner (600, 350)
  Frame f = texrender::Read();
  texrender::SavePng(f, texrender::OutDir() + "/texture_rotation.png");
  EXPECT_TRUE(Near(f.At(250, 180), 0, 255, 0));
  EXPECT_TRUE(Near(f.At(250, 270), 0, 255, 0));
  EXPECT_TRUE(f.IsBlack(210, 225));
  EXPECT_TRUE(f.IsBlack(290, 225));
  // Counter-clockwise about (600, 350): the frame now spans x 550..600, y 250..350.
  EXPECT_TRUE(Near(f.At(575, 260), 0, 0, 255));
  EXPECT_TRUE(Near(f.At(575, 340), 0, 0, 255));
  EXPECT_TRUE(f.IsBlack(640, 325));
  EXPECT_TRUE(f.IsBlack(575, 365));
}

TEST_F(TextureRender, FlipsMirrorInPlace) {
  // One 100 x 100 frame: left half red, right half blue, with a white top strip.
  std::vector<uint8_t> px(100 * 100 * 4);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      uint8_t* p = &px[(y * 100 + x) * 4];
      // Rows 0..19 white; below them, x < 50 red and the rest blue.
      if (y < 20) p[0] = p[1] = p[2] = 255;
      else if (x < 50) p[0] = 255, p[1] = p[2] = 0;
      else p[0] = p[1] = 0, p[2] = 255;
      p[3] = 255;
    }
  GLTexture t;
  // The upper-case extension still loads as PNG.
  ASSERT_EQ(1, t.Create(WriteTemp("halves.PNG", testimg::EncodePng(px, 100, 100, 4)).c_str(), nullptr, 1, 1));
  t.Draw(0, 100, 100, 0);
  t.m_flip_x = 1;
  t.Draw(0, 300, 100, 0);
  t.m_flip_x = 0;
  t.m_flip_y = 1;
  t.Draw(0, 500, 100, 0);
  Frame f = texrender::Read();
  texrender::SavePng(f, texrender::OutDir() + "/texture_flips.png");
  EXPECT_TRUE(Near(f.At(110, 150), 255, 0, 0));
  EXPECT_TRUE(Near(f.At(190, 150), 0, 0, 255));
  EXPECT_TRUE(Near(f.At(150, 105), 255, 255, 255));
  EXPECT_TRUE(Near(f.At(310, 150), 0, 0, 255)) << "flip x: blue on the left";
  EXPECT_TRUE(Near(f.At(390, 150), 255, 0, 0));
  EXPECT_TRUE(Near(f.At(350, 105), 255, 255, 255));
  // Flipped vertically, the white rows come to y 180..200 of the frame drawn at y 100.
  EXPECT_TRUE(Near(f.At(550, 195), 255, 255, 255)) << "flip y: white strip at the bottom";
  EXPECT_TRUE(Near(f.At(510, 110), 255, 0, 0));
  // Just below the 100-pixel frame, so still black.
  EXPECT_TRUE(f.IsBlack(550, 205));
}

TEST_F(TextureRender, ColumnMajorSheetCountsDownTheRows) {
  auto px = Sheet(1, 3, 60, 40, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}, true);
  GLTexture t;
  // The 60 x 120 picture cut into 1 column of 3 rows of 60 x 40 frames.
  ASSERT_EQ(1, t.Create(WriteTemp("col.png", testimg::EncodePng(px, 60, 120, 4)).c_str(), nullptr, 1, 3));
  t.m_column_major = 1;
  // With column-major order, frame 2 is the bottom third; drawn at (100, 100) it covers y
  // 100..140, so y 145 is clear.
  t.Draw(2, 100, 100, 0);
  Frame f = texrender::Read();
  EXPECT_TRUE(Near(f.At(130, 120), 0, 0, 255)) << "frame 2 is the bottom third";
  EXPECT_TRUE(f.IsBlack(130, 145));
}

// The fake clock read through SetTickSource; tests set it before drawing.
uint32_t g_now = 0;
uint32_t FakeTick() { return g_now; }

TEST_F(TextureRender, AnimationAdvancesAtMostOneFramePerDrawAfterTheInterval) {
  std::vector<Rgba> colours;
  for (int i = 0; i < 12; ++i) colours.push_back({static_cast<uint8_t>(i * 20), 0, 0, 255});
  GLTexture t;
  ASSERT_EQ(1, t.Create(WriteTemp("anim.png", testimg::EncodePng(Sheet(12, 1, 10, 10, colours), 120, 10, 4)).c_str(),
                        nullptr, 12, 1));
  g_now = 1000;
  SetTickSource(FakeTick);
  t.StartAnimation(100);
  // Frame -1 draws the current animation frame and lets the animation advance.
  t.Draw(-1, 0, 0, 0);
  EXPECT_EQ(0, t.m_current_frame);
  // At 1100, exactly 100 ms after the start: the elapsed time must exceed the interval.
  g_now += 100;
  t.Draw(-1, 0, 0, 0);
  EXPECT_EQ(0, t.m_current_frame) << "exactly the interval is not enough";
  // At 2100, ten intervals later, the frame still moves by only one.
  g_now += 1000;
  t.Draw(-1, 0, 0, 0);
  EXPECT_EQ(1, t.m_current_frame) << "a long pause still moves one frame";
  // Same time as the advance just made: no time has passed since it, so the frame stays.
  t.Draw(-1, 0, 0, 0);
  EXPECT_EQ(1, t.m_current_frame);
  GLTexture idle;  // not animating: -1 draws nothing and changes nothing
  idle.Draw(-1, 5, 5, 0);
  EXPECT_EQ(0, idle.m_current_frame);
}

TEST_F(TextureRender, CreateFailuresReturnZeroAndDecodeFailureGivesAnEmptyTexture) {
  std::string seen;
  // The observer appends every log text to `seen`; the messages are matched by substring below.
  LogSetObserver([](uint32_t, const char* text, void* user) { *static_cast<std::string*>(user) += text; }, &seen);
  GLTexture t;
  EXPECT_EQ(0, t.Create("./raw/picture.gif", nullptr, 1, 1));
  EXPECT_NE(std::string::npos, seen.find("GLTexture::Create ERROR unknown format"));
  EXPECT_EQ(0, t.Create("/nonexistent/x.png", nullptr, 1, 1));
  EXPECT_NE(std::string::npos, seen.find("GLTexture::Create unknown image = /nonexistent/x.png"));
  EXPECT_FALSE(t.HasTexture());
  ResourcePackage closed;  // a package handle that finds nothing
  EXPECT_EQ(0, t.Create("./raw/a.png", &closed, 1, 1));
  EXPECT_NE(std::string::npos, seen.find("GLTexture::Create ERROR GetDataFromName(./raw/a.png) == null"));
  // The observer points at a local string, so it is removed before the remaining steps and before
  // `seen` goes out of scope.
  LogSetObserver(nullptr, nullptr);
  // A file that is not an image: a texture object with a 0 x 0 image that draws nothing.
  std::vector<uint8_t> junk(64, 7);
  // Undecodable bytes still return 1: the texture object exists with a 0 x 0 image, so FrameWidth
  // is 0 and the draw leaves the frame black.
  EXPECT_EQ(1, t.Create(WriteTemp("junk.jpg", junk).c_str(), nullptr, 3, 1));
  EXPECT_TRUE(t.HasTexture());
  EXPECT_EQ(0.0f, t.FrameWidth());
  t.Draw(0, 10, 10, 0);
  // JPEG pictures load too.
  std::vector<uint8_t> rgb(40 * 30 * 3, 200);
  GLTexture j;
  // An upper-case JPEG extension is accepted; the 40 x 30 grey picture reads back at about 200.
  ASSERT_EQ(1, j.Create(WriteTemp("pic.JPEG", testimg::EncodeJpeg(rgb, 40, 30, 3)).c_str(), nullptr, 1, 1));
  EXPECT_EQ(40.0f, j.FrameWidth());
  j.Draw(0, 400, 400, 0);
  Frame f = texrender::Read();
  EXPECT_TRUE(Near(f.At(420, 415), 200, 200, 200, 8));
  EXPECT_TRUE(f.IsBlack(15, 15));
}

TEST_F(TextureRender, TexturesRegisterWithTheSurfaceOnceAndLeaveOnDestruction) {
  GLSurface* s = GLSurface::Instance();
  const int before = s->Entities().GetCount();
  {
    GLTexture t;
    LoadRgbw(t, "reg.png");
    // Creating twice on one object keeps its single entry in the surface's list.
    LoadRgbw(t, "reg.png");  // a second Create replaces the GL texture, not the entry
    EXPECT_EQ(before + 1, s->Entities().GetCount());
  }
  // The destructor takes the entry out again.
  EXPECT_EQ(before, s->Entities().GetCount());
}

// The pictures behind the textures: one per file whatever the number of textures, its
// pixels uploaded at the first draw, given back under the budget and loaded again.
TEST_F(TextureRender, OnePictureForEveryTextureOfAFileUploadedAtItsFirstDraw) {
  GLTextureCache& cache = GLTextureCache::Instance();
  auto px = Sheet(1, 1, 64, 32, {{0, 200, 0, 255}});
  const std::string path = WriteTemp("shared.png", testimg::EncodePng(px, 64, 32, 4));
  // Baselines, because earlier tests leave pictures and uploads in the shared cache.
  const size_t bytes0 = UploadedTextureBytes();
  const int pictures0 = cache.PictureCount();
  {
    GLTexture a, b;
    ASSERT_EQ(1, a.Create(path.c_str(), nullptr, 1, 1));
    // Both textures of the same path share one picture, so the count rises by one.
    ASSERT_EQ(1, b.Create(path.c_str(), nullptr, 1, 1));
    EXPECT_EQ(pictures0 + 1, cache.PictureCount());
    EXPECT_EQ(64.0f, a.FrameWidth()) << "the size comes from the header";
    EXPECT_EQ(bytes0, UploadedTextureBytes()) << "nothing decoded before a draw";
    a.Draw(0, 100, 100, 0);
    b.Draw(0, 300, 100, 0);
    // One upload of 64 * 32 * 4 = 8192 bytes serves both textures, which then share one GL texture
    // id.
    EXPECT_EQ(bytes0 + 64 * 32 * 4, UploadedTextureBytes()) << "one upload for both";
    EXPECT_EQ(a.TextureId(), b.TextureId());
    Frame f = texrender::Read();
    EXPECT_TRUE(Near(f.At(120, 110), 0, 200, 0));
    EXPECT_TRUE(Near(f.At(320, 110), 0, 200, 0));
  }
  // With both textures destroyed the picture and its uploaded bytes are gone.
  EXPECT_EQ(pictures0, cache.PictureCount());
  EXPECT_EQ(bytes0, UploadedTextureBytes()) << "the last texture gone, the picture goes";
}

TEST_F(TextureRender, PrefetchUploadsAScenesPicturesInRoundsAndLeavesAVanishedFileToItsDraw) {
  GLTextureCache& cache = GLTextureCache::Instance();
  // More pictures than a round holds, one of them gone from the disk since its header.
  const Rgba colours[] = {{250, 0, 0, 255}, {0, 250, 0, 255}, {0, 0, 250, 255},
                          {250, 250, 0, 255}, {0, 250, 250, 255}, {250, 0, 250, 255}};
  GLTexture textures[6];
  std::vector<GLTextureCache::Picture*> pictures;
  std::string gone;
  for (int i = 0; i < 6; ++i) {
    const std::string path = WriteTemp("prefetch" + std::to_string(i) + ".png",
                                       testimg::EncodePng(Sheet(1, 1, 30, 30, {colours[i]}), 30, 30, 4));
    ASSERT_EQ(1, textures[i].Create(path.c_str(), nullptr, 1, 1));
    pictures.push_back(textures[i].SharedPicture());
    // Picture 4 is removed from disk after Create has read its header.
    if (i == 4) gone = path;
  }
  std::filesystem::remove(gone);
  const int uploads = cache.Uploads();
  cache.Prefetch(pictures, 1000);
  // Five uploads: every picture but the vanished one.
  EXPECT_EQ(uploads + 5, cache.Uploads());
  for (int i = 0; i < 6; ++i) textures[i].Draw(0, 10.0f + 40 * i, 200, 0);
  // Drawing adds no upload: the five are already uploaded, and the vanished file adds none either.
  EXPECT_EQ(uploads + 5, cache.Uploads()) << "the prefetched ones are drawn as they are";
  Frame f = texrender::Read();
  for (int i = 0; i < 6; ++i) {
    if (i == 4) continue;
    // Each 30 x 30 square drawn at x 10 + 40i, y 200 is probed at its centre.
    EXPECT_TRUE(Near(f.At(25 + 40 * i, 215), colours[i].r, colours[i].g, colours[i].b)) << i;
  }
}

// Pictures decoded ahead on their own thread: the first draw only uploads what the
// thread decoded, a picture the program never asks for is given up after a while, and
// names that cannot be read or decoded change nothing.
TEST_F(TextureRender, PicturesDecodedAheadAreUploadedAtTheirFirstDrawOrGivenUpUntaken) {
  GLTextureCache& cache = GLTextureCache::Instance();
  const std::string drawn = WriteTemp("ahead_drawn.png", testimg::EncodePng(Sheet(1, 1, 50, 40, {{0, 180, 0, 255}}), 50, 40, 4));
  const std::string untaken = WriteTemp("ahead_untaken.jpg", testimg::EncodeJpeg(std::vector<uint8_t>(20 * 20 * 3, 90), 20, 20, 3));
  const std::string junk = WriteTemp("ahead_junk.png", std::vector<uint8_t>(64, 7));
  const int pictures0 = cache.PictureCount();
  // Two of the four names give a picture: the missing file and the junk without a readable header
  // are left out. The last argument is the time the pictures are held from, which the Trim calls
  // below measure against.
  cache.DecodeAhead({drawn, untaken, junk, "/nonexistent/ahead.png"}, nullptr, 1000);
  EXPECT_EQ(2, cache.AheadCount()) << "the missing file and the one without a header are left out";
  EXPECT_EQ(pictures0 + 2, cache.PictureCount());
  {
    GLTexture t;
    ASSERT_EQ(1, t.Create(drawn.c_str(), nullptr, 1, 1));
    EXPECT_EQ(pictures0 + 2, cache.PictureCount()) << "the texture finds the picture under way";
    const int uploads = cache.Uploads();
    t.Draw(0, 500, 300, 0);
    EXPECT_EQ(uploads + 1, cache.Uploads());
    // The first draw takes the decoded picture out of the ahead list and uploads it once.
    EXPECT_EQ(1, cache.AheadCount());
    Frame f = texrender::Read();
    EXPECT_TRUE(Near(f.At(520, 320), 0, 180, 0));
  }
  // Only the untaken picture is left, held by the cache itself.
  EXPECT_EQ(pictures0 + 1, cache.PictureCount()) << "the drawn one went with its last texture";
  // One millisecond before kAheadKeepMs has passed since 1000: still kept.
  cache.Trim(1000 + GLTextureCache::kAheadKeepMs - 1);
  EXPECT_EQ(1, cache.AheadCount()) << "kept a while for its first draw";
  // Exactly kAheadKeepMs later it is given up, and the picture count returns to its baseline.
  cache.Trim(1000 + GLTextureCache::kAheadKeepMs);
  EXPECT_EQ(0, cache.AheadCount());
  EXPECT_EQ(pictures0, cache.PictureCount()) << "given up with the cache's reference";
}

// A picture's size comes from the start of its file; a JPEG whose frame header lies past
// that start (after large metadata) is read whole for it.
TEST_F(TextureRender, APictureSizeBehindLargeMetadataIsStillFound) {
  std::vector<uint8_t> jpeg = testimg::EncodeJpeg(std::vector<uint8_t>(30 * 20 * 3, 120), 30, 20, 3);
  // An application segment of 60,000 bytes right after the start-of-image marker.
  std::vector<uint8_t> segment = {0xFF, 0xE9, 0xEA, 0x62};
  // Extends the segment to 60,004 bytes in all, the filler being 0x55 bytes.
  segment.resize(2 + 60002 - 2 + 2, 0x55);
  // Inserted right after the two-byte start-of-image marker, pushing the frame header far into the
  // file.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  // Makes sure the size cannot be found in the head bytes read first.
  ASSERT_GT(jpeg.size(), GLTextureCache::kHeadBytes * 2);
  GLTexture t;
  ASSERT_EQ(1, t.Create(WriteTemp("metadata.jpg", jpeg).c_str(), nullptr, 1, 1));
  EXPECT_EQ(30.0f, t.FrameWidth());
  EXPECT_EQ(20.0f, t.FrameHeight());
  t.Draw(0, 700, 500, 0);
  Frame f = texrender::Read();
  EXPECT_TRUE(Near(f.At(710, 510), 120, 120, 120, 8));
}

TEST_F(TextureRender, PicturesNotDrawnForAWhileGoBackUnderTheBudgetAndComeBackOnTheirNextDraw) {
  GLTextureCache& cache = GLTextureCache::Instance();
  GLTexture old_one, recent;
  ASSERT_EQ(1, old_one.Create(WriteTemp("old.png", testimg::EncodePng(Sheet(1, 1, 40, 40, {{200, 0, 0, 255}}), 40, 40, 4))
                                  .c_str(), nullptr, 1, 1));
  ASSERT_EQ(1, recent.Create(WriteTemp("recent.png", testimg::EncodePng(Sheet(1, 1, 40, 40, {{0, 0, 200, 255}}), 40, 40, 4))
                                 .c_str(), nullptr, 1, 1));
  // The old picture is drawn at 50000 and the recent one at 70000, 20 s apart.
  g_now = 50000;
  SetTickSource(FakeTick);
  old_one.Draw(0, 10, 10, 0);
  g_now += 20000;
  recent.Draw(0, 60, 10, 0);
  // A budget of 0 puts every picture over it; the second argument is the idle time a picture must
  // exceed before Trim gives it back, so only the one idle 20 s goes.
  cache.SetBudget(0, 10000);  // everything is over budget
  cache.Trim(g_now);
  const int uploads = cache.Uploads();
  recent.Draw(0, 60, 10, 0);
  EXPECT_EQ(uploads, cache.Uploads()) << "drawn 0 s ago: kept";
  old_one.Draw(0, 10, 100, 0);
  EXPECT_EQ(uploads + 1, cache.Uploads()) << "idle for 20 s: given back, loaded again";
  // Restores the defaults on the shared cache for later tests.
  cache.SetBudget(GLTextureCache::kDefaultBudget, GLTextureCache::kDefaultMinIdleMs);
  Frame f = texrender::Read();
  EXPECT_TRUE(Near(f.At(30, 120), 200, 0, 0));
  EXPECT_TRUE(Near(f.At(80, 30), 0, 0, 200));
}

TEST_F(TextureRender, APictureOnTheSixteenBitListIsKeptAtTwoBytesATexel) {
  namespace fs = std::filesystem;
  // WriteTemp is called only to find the per-process temp folder; the list and both pictures go
  // into a subfolder of it.
  const fs::path dir = fs::path(WriteTemp("dummy", {})).parent_path() / "sixteen";
  fs::create_directories(dir);
  const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream((dir / name).string(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  // A flat colour that 5-6-5 cannot keep exactly, and its twin that is not listed.
  auto px = Sheet(1, 1, 32, 16, {{203, 101, 37, 255}});
  write("listed.png", testimg::EncodePng(px, 32, 16, 4));
  write("plain.png", testimg::EncodePng(px, 32, 16, 4));
  // A comment line, then name, PSNR and largest error separated by tabs.
  const std::string list = "# name, PSNR, largest error\nlisted.png\t45.0\t3\n";
  write(GLTextureCache::kSixteenBitList, std::vector<uint8_t>(list.begin(), list.end()));
  GLTexture listed, plain;
  ASSERT_EQ(1, listed.Create((dir / "listed.png").c_str(), nullptr, 1, 1));
  ASSERT_EQ(1, plain.Create((dir / "plain.png").c_str(), nullptr, 1, 1));
  const size_t bytes0 = UploadedTextureBytes();
  plain.Draw(0, 10, 10, 0);
  // The unlisted picture costs 32 * 16 * 4 = 2048 bytes.
  EXPECT_EQ(bytes0 + 32 * 16 * 4, UploadedTextureBytes());
  listed.Draw(0, 100, 10, 0);
  const std::string ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Without 5-6-5 support the listed picture's byte count is not checked.
  if (ext.find("GL_ARB_ES2_compatibility") == std::string::npos) GTEST_SKIP() << "no 5-6-5 textures here";
  // The listed one adds 32 * 16 * 2 = 1024 bytes, two per texel.
  EXPECT_EQ(bytes0 + 32 * 16 * 4 + 32 * 16 * 2, UploadedTextureBytes());
  Frame f = texrender::Read();
  EXPECT_TRUE(Near(f.At(20, 20), 203, 101, 37, 1));
  // Tolerance 4 for the listed picture against 1 for the plain one.
  EXPECT_TRUE(Near(f.At(110, 20), 203, 101, 37, 4)) << "within the rounding of 5 and 6 bits";
}

}  // namespace
