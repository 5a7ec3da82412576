// What a finished player-picture download must be before the decoder sees it, and the
// round-masked picture it becomes (no GL context needed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ZBWebDownload.h"
#include "gfx/GLImageDecoder.h"
#include "media/GamePlayerImage.h"
#include "unit/gfx/ImageEncode.h"

namespace {

// A 100 x 100 picture of noise: well over the 1000-byte minimum as a JPEG.
std::string NoisePicture() {
  std::vector<uint8_t> rgb(100 * 100 * 3);
  uint32_t x = 12345;
  for (uint8_t& b : rgb) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  const std::vector<uint8_t> jpeg = testimg::EncodeJpeg(rgb, 100, 100, 3);
  return std::string(jpeg.begin(), jpeg.end());
}

// A download as the download service hands it over: the body and one zero byte.
void Fill(WebDownloadRequest* r, const std::string& body, int state, int status) {
  r->state = state;
  r->http_status = status;
  if (state != 2) return;
  r->data = static_cast<char*>(std::malloc(body.size() + 1));
  std::memcpy(r->data, body.data(), body.size());
  r->data[body.size()] = 0;
  r->size = static_cast<int32_t>(body.size());
}

TEST(PlayerPictureTest, OnlyAWholeJpegOfAPicturesSizeReachesTheDecoder) {
  const std::string picture = NoisePicture();
  ASSERT_GT(picture.size(), 1000u);
  std::string png_header = picture;
  png_header.replace(0, 4, "\x89PNG");
  std::string garbage_after_header = "\xFF\xD8\xFF" + std::string(2000, 'x');
  struct Case {
    const char* what;
    std::string body;
    int state, status;
    bool checks_pass, decoded;
  } cases[] = {
      {"arrived", picture, 2, 200, true, true},
      {"no status (not over HTTP)", picture, 2, 0, true, true},
      {"failed", picture, -1, 0, false, false},
      {"an error page", picture, 2, 404, false, false},
      {"cut short", picture.substr(0, 999), 2, 200, false, false},
      {"over 4 MiB", picture + std::string(GamePlayerImage::kMaxPictureBytes, '\0'), 2, 200, false, false},
      {"another format", png_header, 2, 200, false, false},
      {"a JPEG start and no image", garbage_after_header, 2, 200, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebDownloadRequest request;
    Fill(&request, c.body, c.state, c.status);
    EXPECT_EQ(GamePlayerImage::RefusePicture(request) == nullptr, c.checks_pass);
    DecodedImage image;
    ASSERT_EQ(GamePlayerImage::DecodePicture(request, &image), c.decoded ? 1 : 0);
    if (!c.decoded) {
      EXPECT_EQ(image.pixels, nullptr);
      continue;
    }
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 100);
    ASSERT_EQ(image.channels, 4);
    EXPECT_EQ(image.Pixel(0, 0)[3], 0);      // outside the round mask
    EXPECT_EQ(image.Pixel(50, 50)[3], 255);  // its middle
  }
}

}  // namespace
