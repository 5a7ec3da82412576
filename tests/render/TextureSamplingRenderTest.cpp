// Pictures drawn through the cheap paths (no blending for opaque pictures, nearest
// sampling where texels fall one to one on whole pixels) give exactly the pixels of
// the plain draw: linear sampling with source-alpha blending over what is below.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/GLImageDecoder.h"
#include "gfx/GLStaticLayer.h"
#include "gfx/GLSurface.h"
#include "gfx/GLTexture.h"
#include "gfx/GLTextureCache.h"
#include "render/TexRenderEnv.h"
#include "unit/gfx/ImageEncode.h"

namespace {

using texrender::Frame;

// Writes the bytes into a folder named with this process's id, so parallel test runs never share
// files. The stream is a temporary, so it is flushed and closed before the path is returned.
std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  auto dir = std::filesystem::temp_directory_path() / ("tolvan-sampling-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// Pixels that differ from each neighbour, so any sampling between texels shows.
std::vector<uint8_t> Noise(int w, int h, int channels, bool opaque, uint32_t seed) {
  // The size is widened to size_t before multiplying, so large sizes such as 1280 * 720 * 3 are
  // computed without int overflow.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels);
  uint32_t s = seed;
  for (size_t i = 0; i < px.size(); ++i) {
    // A linear congruential step. Only the top byte is kept, because the low bits of such a
    // generator repeat after short periods and would give visible patterns.
    s = s * 1664525u + 1013904223u;
    px[i] = static_cast<uint8_t>(s >> 24);
    // For opaque four-channel noise, each fourth byte (alpha) is forced to 255. Three-channel
    // noise has no alpha and is opaque anyway.
    if (opaque && channels == 4 && i % 4 == 3) px[i] = 255;
  }
  return px;
}

// Busy ground under the pictures: blending with it must show where it happens.
void Ground() {
  // Each ground starts a fresh frame, so the drawn and plain passes begin from identical pixels.
  texrender::BeginFrame();
  GLSurface::Instance()->FillGradientRect(3, 0, 0, 0, 1280, 720, 0.9f, 0.2f, 0.1f, 1.0f, 0.1f, 0.6f, 0.9f, 1.0f, 0, 0,
                                          0, 0);
}

// The plain draw: frame `frame` of `t` with its top-left at whole pixel (x, y) of the
// 1280 x 720 window, linear sampling, blended.
void PlainDraw(GLTexture& t, int frame, int x, int y) {
  // Frame n sits in column n % columns and row n / columns. For example, sheet (150 x 80 in 3 x 2
  // frames of 50 x 40) frame 4 is column 1, row 1, so u0 = 50 / texture width.
  const int columns = static_cast<int>(t.m_columns);
  const float fw = t.FrameWidth(), fh = t.FrameHeight();
  const float u0 = fw * static_cast<float>(frame % columns) / t.m_texture_width;
  const float v0 = fh * static_cast<float>(frame / columns) / t.m_texture_height;
  const float u1 = u0 + fw / t.m_texture_width, v1 = v0 + fh / t.m_texture_height;
  const float x0 = static_cast<float>(x), x1 = x0 + fw;
  // GL's y grows upward, so the window row y becomes 720 - y. For example, y = 17 with fh = 61
  // gives yt = 703 and yb = 642.
  const float yt = 720.0f - static_cast<float>(y), yb = yt - fh;
  const float v[8] = {x0, yb, x1, yb, x1, yt, x0, yt};
  // Each texture corner pairs with the vertex above: v1 goes with the bottom edge because v0 is
  // the picture's top row.
  const float tc[8] = {u0, v1, u1, v1, u1, v0, u0, v0};
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, t.TextureId());
  // The filters are set on the texture object itself, so the reference is linear whatever Draw
  // last left on the texture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // REPLACE takes the fragment colour from the texel alone, ignoring the current colour.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, v);
  glTexCoordPointer(2, GL_FLOAT, 0, tc);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  // Blending and texturing are switched off again so the next Ground fill is not textured or
  // blended.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

// Number of pixels that differ between two frames, with the first one's place.
int Differences(const Frame& a, const Frame& b, std::string* first) {
  // Only the first three bytes (RGB) are compared. The n++ == 0 test records the place of the
  // first difference only.
  int n = 0;
  for (int y = 0; y < texrender::kH; ++y)
    for (int x = 0; x < texrender::kW; ++x)
      if (std::memcmp(a.At(x, y), b.At(x, y), 3) != 0 && n++ == 0)
        *first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return n;
}

class TextureSampling : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a context no GL call can run, so every test of this fixture is skipped rather than
    // failed.
    if (!texrender::EnsureContext()) GTEST_SKIP() << "no GL context on the offscreen driver";
  }
};

// Each case lowers one alpha to 254, just below full. It tests the first texel, the last texel
// (11, byte 47 with four channels) and a two-channel texel (byte 15). One- and three-channel
// pictures have no alpha and stay opaque.
TEST(PictureOpacity, OnlyPicturesWithoutAnyTranslucentTexelAreOpaque) {
  struct Case {
    int channels;
    int see_through;  // texel index given alpha 254, or -1
    bool opaque;
  } cases[] = {{3, -1, true}, {1, -1, true}, {4, -1, true}, {4, 0, false}, {4, 4 * 3 - 1, false}, {2, -1, true},
               {2, 7, false}};
  for (const Case& c : cases) {
    DecodedImage image;
    image.width = 4;
    image.height = 3;
    image.channels = c.channels;
    image.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(12 * c.channels)));
    std::memset(image.pixels, 255, static_cast<size_t>(12 * c.channels));
    if (c.see_through >= 0) image.pixels[c.see_through * c.channels + c.channels - 1] = 254;
    EXPECT_EQ(c.opaque, GLTextureCache::IsOpaque(image)) << c.channels << " channels, texel " << c.see_through;
  }
  // A default image with no pixels counts as not opaque.
  DecodedImage none;
  EXPECT_FALSE(GLTextureCache::IsOpaque(none));
}

TEST_F(TextureSampling, OneToOneAndOpaqueDrawsEqualThePlainDraw) {
  GLTexture translucent, opaque, rgb, sheet;
  // Create returns 1 on success. The sizes here are not powers of two, and the sheet is cut into 3
  // columns and 2 rows.
  ASSERT_EQ(1, translucent.Create(WriteTemp("translucent.png", testimg::EncodePng(Noise(97, 61, 4, false, 1), 97, 61, 4)).c_str(),
                                  nullptr, 1, 1));
  ASSERT_EQ(1, opaque.Create(WriteTemp("opaque.png", testimg::EncodePng(Noise(130, 70, 4, true, 2), 130, 70, 4)).c_str(),
                             nullptr, 1, 1));
  ASSERT_EQ(1, rgb.Create(WriteTemp("rgb.png", testimg::EncodePng(Noise(1280, 720, 3, true, 3), 1280, 720, 3)).c_str(),
                          nullptr, 1, 1));
  ASSERT_EQ(1, sheet.Create(WriteTemp("sheet.png", testimg::EncodePng(Noise(150, 80, 4, false, 4), 150, 80, 4)).c_str(),
                            nullptr, 3, 2));
  struct Place {
    GLTexture* t;
    int frame, x, y;
  } places[] = {{&rgb, 0, 0, 0},        {&translucent, 0, 13, 17}, {&opaque, 0, 300, 201}, {&sheet, 0, 600, 40},
                {&sheet, 4, 700, 333}, {&sheet, 5, 1200, 650},   {&opaque, 0, 1220, 690}};
  // The second pass repeats everything over the full-window rgb picture, which hides the ground
  // entirely.
  for (bool over_rgb : {false, true}) {
    Ground();
    // rgb is drawn on its own first so that it lies under the others; the loop below skips it.
    if (over_rgb) rgb.Draw(0, 0, 0, 0);
    for (const Place& p : places)
      if (p.t != &rgb) p.t->Draw(p.frame, static_cast<float>(p.x), static_cast<float>(p.y), 0);
    const Frame drawn = texrender::Read();
    Ground();
    if (over_rgb) PlainDraw(rgb, 0, 0, 0);
    for (const Place& p : places)
      if (p.t != &rgb) PlainDraw(*p.t, p.frame, p.x, p.y);
    const Frame plain = texrender::Read();
    std::string first;
    EXPECT_EQ(0, Differences(drawn, plain, &first)) << (over_rgb ? "over the opaque picture" : "over the ground")
                                                    << ", first at " << first;
  }
  // rgb has no alpha, and opaque's alpha was forced to 255. Translucent and sheet have random
  // alpha.
  EXPECT_TRUE(rgb.IsOpaque());
  EXPECT_TRUE(opaque.IsOpaque());
  EXPECT_FALSE(translucent.IsOpaque());
  EXPECT_FALSE(sheet.IsOpaque());
}

// A one-to-one draw leaves the picture sampled linearly for whoever binds it next, and
// a faded opaque picture is still blended.
TEST_F(TextureSampling, LinearSamplingAndBlendingStayForEveryoneElse) {
  GLTexture opaque;
  ASSERT_EQ(1, opaque.Create(WriteTemp("opaque2.png", testimg::EncodePng(Noise(64, 64, 4, true, 5), 64, 64, 4)).c_str(),
                             nullptr, 1, 1));
  Ground();
  // A whole-pixel draw at scale 1 is one-to-one; the filter is then read back from the texture
  // object.
  opaque.Draw(0, 10, 10, 0);
  GLint filter = 0;
  glBindTexture(GL_TEXTURE_2D, opaque.TextureId());
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(GL_LINEAR, filter) << "after a one-to-one draw";

  // Faded: the ground shows through, as before.
  Ground();
  opaque.Draw(0, 100, 100, 0);
  const Frame full = texrender::Read();
  Ground();
  // With alpha 0.5 the opaque picture must still be blended over the ground.
  opaque.SetColor(1, 1, 1, 0.5f);
  opaque.Draw(0, 100, 100, 0);
  opaque.SetColor(1, 1, 1, 0);
  const Frame faded = texrender::Read();
  int same = 0;
  for (int y = 100; y < 164; ++y)
    for (int x = 100; x < 164; ++x) same += std::memcmp(full.At(x, y), faded.At(x, y), 3) == 0;
  // The compared square holds 64 * 64 = 4096 pixels, so under 200 unchanged pixels means nearly
  // all of them were blended.
  EXPECT_LT(same, 200) << "the faded picture is blended with the ground";
}

// A kept layer is painted when first drawn, when its key changes and after Invalidate,
// and in between its copy gives exactly the pixels of painting it.
TEST_F(TextureSampling, KeptLayerRepaintsOnlyWhenItChangesAndEqualsItsPainting) {
  GLTexture picture;
  ASSERT_EQ(1, picture.Create(WriteTemp("layer.png", testimg::EncodePng(Noise(300, 200, 4, false, 6), 300, 200, 4)).c_str(),
                              nullptr, 1, 1));
  // paints counts every run of paint, whether the layer or painted() ran it.
  int paints = 0;
  float shade = 0.3f;
  auto paint = [&] {
    ++paints;
    GLSurface::Instance()->FillGradientRect(1, 0, 0, 0, 1280, 720, shade, 0.5f, 0.2f, 1.0f, 0.1f, shade, 0.7f, 1.0f, 0,
                                            0, 0, 0);
    picture.Draw(0, 101, 57, 0);
    // The second draw is scaled and at fractional pixels, so the layer also holds a sample that is
    // not one-to-one. The scale is reset afterwards so the next paint starts unscaled.
    picture.SetScale(0.7f, 0.7f);
    picture.Draw(0, 600.5f, 300.25f, 0);
    picture.SetScale(1.0f, 1.0f);
  };
  auto painted = [&] {
    texrender::BeginFrame();
    paint();
    return texrender::Read();
  };
  GLStaticLayer layer;
  struct Step {
    uint64_t key;
    float shade;
    bool invalidate;
    int paints_after;
  } steps[] = {{1, 0.3f, false, 1}, {1, 0.3f, false, 1}, {2, 0.8f, false, 2}, {2, 0.8f, false, 2},
               {2, 0.1f, true, 3},  {2, 0.1f, false, 3}};
  for (const Step& s : steps) {
    shade = s.shade;
    if (s.invalidate) layer.Invalidate();
    texrender::BeginFrame();
    layer.Draw(s.key, paint);
    EXPECT_TRUE(layer.LastDrawKept());
    const Frame kept = texrender::Read();
    EXPECT_EQ(s.paints_after, paints) << "key " << s.key;
    // painted() also runs paint, so the count is put back to count only the layer's paints.
    const int before = paints;
    const Frame direct = painted();
    paints = before;
    std::string first;
    EXPECT_EQ(0, Differences(kept, direct, &first)) << "key " << s.key << ", first at " << first;
  }
  // A faded screen draws the layer straight through, faded.
  GLWindowScreen::Instance()->m_tint[3] = 0.5f;
  // With the screen tint's alpha at 0.5, the layer paints directly instead of using its copy, so
  // paints rises from 3 to 4.
  texrender::BeginFrame();
  layer.Draw(2, paint);
  GLWindowScreen::Instance()->m_tint[3] = 1.0f;
  EXPECT_FALSE(layer.LastDrawKept());
  EXPECT_EQ(4, paints);
}

}  // namespace
