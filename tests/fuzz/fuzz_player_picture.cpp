// Fuzz target: a finished download of a player picture as the picture cache takes it,
// the checks on the download before the decoder and the decode itself (the decoders
// alone are fuzzed by fuzz_image_decode). The first byte chooses how the download ended
// (low two bits: 0 arrived with 200, 1 failed, 2 arrived with 404, 3 arrived with no
// status); the rest is the body. A refused download must yield no image; an accepted one
// must pass every check and decode to a round-masked RGBA image within the limits,
// every pixel of which can be read. The cache's completion handler then takes the same
// download (without a GL context it ends as a failed picture) and must neither crash
// nor leave the entry waiting.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzFiles.h"
#include "framework/ZBWebDownload.h"
#include "gfx/GLImageDecoder.h"
#include "media/GamePlayerImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::PrivateFolders("player_picture");
  static GamePlayerImage* cache = GamePlayerImage::Instance();
  if (size < 1 || size - 1 > static_cast<size_t>(GamePlayerImage::kMaxPictureBytes) + 16) return 0;
  const int ending = data[0] & 3;
  const size_t body = size - 1;

  // The download service hands over the body followed by one zero byte.
  WebDownloadRequest request;
  request.state = ending == 1 ? -1 : 2;
  request.http_status = ending == 0 ? 200 : ending == 2 ? 404 : 0;
  if (ending != 1) {
    request.data = static_cast<char*>(std::malloc(body + 1));
    std::memcpy(request.data, data + 1, body);
    request.data[body] = 0;
    request.size = static_cast<int32_t>(body);
  }

  const char* refused = GamePlayerImage::RefusePicture(request);
  DecodedImage image;
  const int decoded = GamePlayerImage::DecodePicture(request, &image);
  if (decoded) {
    if (refused || ending == 1 || ending == 2) __builtin_trap();
    if (body < static_cast<size_t>(GamePlayerImage::kMinPictureBytes) ||
        body > static_cast<size_t>(GamePlayerImage::kMaxPictureBytes))
      __builtin_trap();
    if (data[1] != 0xFF || data[2] != 0xD8 || data[3] != 0xFF) __builtin_trap();
    if (!image.pixels || image.channels != 4 || image.width <= 0 || image.height <= 0 ||
        image.width > kMaxImageSide || image.height > kMaxImageSide ||
        int64_t{image.width} * image.height > kMaxImagePixels)
      __builtin_trap();
    unsigned sum = 0;
    const size_t total = image.RowBytes() * static_cast<size_t>(image.height);
    for (size_t i = 0; i < total; ++i) sum += image.pixels[i];
    if (sum == 0xFFFFFFFFu) __builtin_trap();
  } else if (image.pixels) {
    __builtin_trap();
  }

  // The cache's own handler: an entry waits for this download and must end settled.
  const char id[] = "AG0000000001";
  cache->GetImage(id);
  const GamePlayerImage::Entry* entry = cache->FindEntry(id);
  if (!entry) __builtin_trap();
  const_cast<GamePlayerImage::Entry*>(entry)->state = GamePlayerImage::kDownloading;
  request.context = const_cast<GamePlayerImage::Entry*>(entry);
  cache->OnDownloaded(&request);
  if (entry->state != GamePlayerImage::kFailed && entry->state != GamePlayerImage::kLoaded) __builtin_trap();
  return 0;
}
