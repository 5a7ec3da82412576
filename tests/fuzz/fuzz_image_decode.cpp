// Fuzz target: the PNG and JPEG decoders on arbitrary bytes (player pictures and banner
// images come from the network). Every decoded image must be within the limits and
// hold exactly width x height x channels bytes of pixels.
#include <cstdint>
#include <cstdlib>

#include "framework/Log.h"
#include "gfx/GLImageDecoder.h"

namespace {
void Check(const DecodedImage& img) {
  if (!img.pixels || img.width <= 0 || img.height <= 0 || img.width > kMaxImageSide || img.height > kMaxImageSide ||
      static_cast<int64_t>(img.width) * img.height > kMaxImagePixels || img.channels < 1 || img.channels > 4)
    std::abort();
  // Read every byte: an image smaller than it says shows up under the sanitizers.
  const size_t total = img.RowBytes() * static_cast<size_t>(img.height);
  unsigned sum = 0;
  for (size_t i = 0; i < total; ++i) sum += img.pixels[i];
  if (sum == 0xFFFFFFFFu) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    LogConfig cfg;
    cfg.sinks = 0;
    LogConfigure(cfg);
    return true;
  }();
  (void)quiet;
  DecodedImage img;
  if (DecodePngMemory(data, size, &img)) Check(img);
  for (int mask : {0, 1}) {
    if (DecodeJpegMemory(data, size, mask, &img)) {
      Check(img);
      if (img.channels != (mask ? 4 : 3)) std::abort();
    } else if (img.pixels) {
      std::abort();
    }
  }
  return 0;
}
