// tolvan_texcheck: chooses, picture by picture, which pictures of the kit may be kept by
// the GL driver at 16 bits a texel (5-6-5) instead of 32.
//
//   tolvan_texcheck [--all] RAW_FOLDER LIST [SHEET.png]
//
// A picture qualifies when it has no transparency (every alpha 255) and the 5-6-5 copy,
// as the driver samples it (each channel rounded to 5 or 6 bits and widened again by
// repeating its high bits), stays within the threshold below. LIST gets one line per
// qualifying picture: its file name, its PSNR and its largest channel error. With
// SHEET the pictures that pass with the least margin are shown before and after, with
// their difference enlarged, for the review under docs/. --all (the review) lists and
// shows every picture without transparency, refused ones with "refused".
//
// The threshold: PSNR at least 44 dB over the three channels. Rounding to 5 and 6 bits
// alone gives about 42 dB on a picture whose channels take every value (noise, smooth
// wide gradients), where bands of one step (8 levels of red or blue) can be seen on a
// large area; flat colours, outlines and shading with few levels sit far above it.
// 44 dB keeps the first kind at 32 bits and lets the second go to 16.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kMinPsnr = 44.0;

struct Picture {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

bool ReadPng(const fs::path& path, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// A channel through `bits` bits and back, as the driver stores and samples it.
uint8_t Through(uint8_t v, int bits) {
  const int top = (1 << bits) - 1;
  const int q = (v * top + 127) / 255;
  return static_cast<uint8_t>((q << (8 - bits)) | (q >> (2 * bits - 8)));
}

struct Verdict {
  bool opaque = true;
  double psnr = 0.0;
  int largest = 0;
  int worst_x = 0, worst_y = 0;
};

Verdict Check(const Picture& p) {
  Verdict v;
  double squared = 0.0;
  const size_t n = static_cast<size_t>(p.width) * p.height;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* px = &p.rgba[i * 4];
    if (px[3] != 255) {
      v.opaque = false;
      return v;
    }
    const int bits[3] = {5, 6, 5};
    for (int c = 0; c < 3; ++c) {
      const int e = std::abs(px[c] - Through(px[c], bits[c]));
      squared += static_cast<double>(e) * e;
      if (e > v.largest) {
        v.largest = e;
        v.worst_x = static_cast<int>(i % p.width);
        v.worst_y = static_cast<int>(i / p.width);
      }
    }
  }
  const double mse = squared / (static_cast<double>(n) * 3.0);
  v.psnr = mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
  return v;
}

// Rows of the review sheet: a crop of each picture (before, after, difference x 8),
// each enlarged twice.
void WriteSheet(const std::string& path, const std::vector<std::pair<Picture, Verdict>>& rows) {
  constexpr int kCropW = 160, kCropH = 90, kZoom = 2, kGap = 8;
  const int cell_w = kCropW * kZoom, cell_h = kCropH * kZoom;
  const int width = 3 * cell_w + 4 * kGap;
  const int height = static_cast<int>(rows.size()) * (cell_h + kGap) + kGap;
  std::vector<uint8_t> sheet(static_cast<size_t>(width) * height * 4, 0);
  for (size_t i = 3; i < sheet.size(); i += 4) sheet[i] = 255;
  const int bits[3] = {5, 6, 5};
  for (size_t r = 0; r < rows.size(); ++r) {
    const Picture& p = rows[r].first;
    const Verdict& v = rows[r].second;
    const int cw = std::min(kCropW, p.width), ch = std::min(kCropH, p.height);
    const int x0 = std::clamp(v.worst_x - cw / 2, 0, p.width - cw);
    const int y0 = std::clamp(v.worst_y - ch / 2, 0, p.height - ch);
    const int top = kGap + static_cast<int>(r) * (cell_h + kGap);
    for (int y = 0; y < ch * kZoom; ++y) {
      for (int x = 0; x < cw * kZoom; ++x) {
        const uint8_t* src = &p.rgba[(static_cast<size_t>(y0 + y / kZoom) * p.width + x0 + x / kZoom) * 4];
        for (int k = 0; k < 3; ++k) {
          uint8_t* out = &sheet[(static_cast<size_t>(top + y) * width + kGap + k * (cell_w + kGap) + x) * 4];
          for (int c = 0; c < 3; ++c) {
            const uint8_t after = Through(src[c], bits[c]);
            out[c] = k == 0 ? src[c] : k == 1 ? after : static_cast<uint8_t>(std::min(255, 8 * std::abs(src[c] - after)));
          }
        }
      }
    }
  }
  WritePng(path, width, height, sheet);
}

}  // namespace

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
  if (all) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: tolvan_texcheck [--all] RAW_FOLDER LIST [SHEET.png]\n");
    return 2;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(argv[1]))
    if (e.is_regular_file() && e.path().extension() == ".png") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  FILE* list = std::fopen(argv[2], "w");
  if (!list) {
    std::fprintf(stderr, "tolvan_texcheck: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(list, "# pictures kept at 16 bits a texel: name, PSNR (dB), largest channel error\n");
  std::vector<std::pair<Picture, Verdict>> passed, shown;
  size_t bytes_before = 0, bytes_after = 0;
  int opaque = 0;
  for (const fs::path& f : files) {
    Picture p;
    if (!ReadPng(f, &p)) {
      std::fprintf(stderr, "tolvan_texcheck: %s is not a readable PNG\n", f.c_str());
      std::fclose(list);
      return 1;
    }
    p.name = f.filename().string();
    const size_t texels = static_cast<size_t>(p.width) * p.height;
    bytes_before += texels * 4;
    const Verdict v = Check(p);
    opaque += v.opaque ? 1 : 0;
    const bool pass = v.opaque && v.psnr >= kMinPsnr;
    bytes_after += texels * (pass ? 2 : 4);
    if (pass || (all && v.opaque))
      std::fprintf(list, "%s\t%.1f\t%d%s\n", p.name.c_str(), v.psnr, v.largest, pass ? "" : "\trefused");
    if (pass) passed.emplace_back(p, v);
    if (pass || (all && v.opaque)) shown.emplace_back(std::move(p), v);
  }
  std::fclose(list);
  std::printf("tolvan_texcheck: %zu pictures, %d without transparency, %zu at 16 bits (PSNR >= %.0f dB); "
              "%.1f MiB -> %.1f MiB when all are uploaded\n",
              files.size(), opaque, passed.size(), kMinPsnr, bytes_before / 1048576.0, bytes_after / 1048576.0);
  if (argc > 3 && !shown.empty()) {
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.second.psnr < b.second.psnr; });
    shown.resize(std::min<size_t>(shown.size(), 6));
    WriteSheet(argv[3], shown);
  }
  return 0;
}
