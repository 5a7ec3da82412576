/*
 * Decodes PNG and JPEG images held in memory into malloc'd pixel buffers, reads an image's size
 * from its header alone, and uploads decoded images to GL textures. Both decoders first reset the
 * output, reject images over kMaxImagePixels or kMaxImageSide, and route every libpng or libjpeg
 * error through setjmp/longjmp to a handler that frees partial work and returns 0. UploadImage
 * picks the unpack alignment from the row size and records the driver bytes per texture name in a
 * shared map and running total, which DeleteUploadedTexture reduces again. LoadPngTexture and
 * LoadJpegTexture chain decode and upload.
 */
#include "gfx/GLImageDecoder.h"

#include <GL/gl.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "framework/Log.h"

// Leaves an empty image (all sizes 0, no pixels), so a decode that fails after calling this still
// reports a 0 by 0 image.
void DecodedImage::Reset() {
  std::free(pixels);
  pixels = nullptr;
  width = height = channels = 0;
  gl_format = 0;
}

namespace {

// Any count other than 1 to 3 maps to RGBA.
unsigned GlFormatForChannels(int channels) {
  switch (channels) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
  }
}

// ---- PNG ---------------------------------------------------------------------------

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

// libpng's read callback. offset never exceeds size, because it only advances by counts that
// passed this check, so the subtraction cannot wrap: with size 100 and offset 96, a request for 8
// fails. png_error long-jumps and does not return.
void ReadDataMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (!src || count > src->size - src->offset) {
    png_error(png, "read error in read_data_memory (loadpng)");
    return;
  }
  std::memcpy(out, src->data + src->offset, count);
  src->offset += count;
}

// Swallows libpng warnings; errors still long-jump.
void PngWarning(png_structp, png_const_charp) {}

// State that must survive a long jump out of libpng: only reached through a pointer
// that is fixed before setjmp.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* pixels = nullptr;
  png_bytep* rows = nullptr;
};

}  // namespace

int DecodePngMemory(const uint8_t* data, size_t size, DecodedImage* out) {
  if (!out) return 0;
  out->Reset();
  if (!data || size < 8 || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) return 0;

  PngSource src{data, size, 0};
  PngJob job;
  // Locals changed between setjmp and longjmp are indeterminate after the jump; the handler reads
  // the job only through this const pointer.
  PngJob* const j = &job;
  j->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarning);
  if (!j->png) return 0;
  j->info = png_create_info_struct(j->png);
  if (!j->info) {
    png_destroy_read_struct(&j->png, nullptr, nullptr);
    return 0;
  }
  // Reached again by longjmp on any libpng error. free on a null pointer does nothing, so it
  // covers failures before or after the buffers exist.
  if (setjmp(png_jmpbuf(j->png))) {
    png_destroy_read_struct(&j->png, &j->info, nullptr);
    std::free(j->pixels);
    std::free(j->rows);
    return 0;
  }
  png_set_read_fn(j->png, &src, ReadDataMemory);
  // libpng rejects a side over kMaxImageSide while reading the header. The pixel product below is
  // taken in 64 bits so two large sides cannot wrap.
  png_set_user_limits(j->png, kMaxImageSide, kMaxImageSide);
  png_read_info(j->png, j->info);
  if (static_cast<int64_t>(png_get_image_width(j->png, j->info)) * png_get_image_height(j->png, j->info) >
      kMaxImagePixels)
    png_error(j->png, "image too large");

  const int color_type = png_get_color_type(j->png, j->info);
  const int bit_depth = png_get_bit_depth(j->png, j->info);
  // These transforms bring every layout to 8-bit gray, gray plus alpha, RGB or RGBA. A palette
  // with tRNS becomes four channels.
  if (png_get_valid(j->png, j->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(j->png);
  if (bit_depth == 16) png_set_strip_16(j->png);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(j->png);
  if ((color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) && bit_depth < 8)
    png_set_expand_gray_1_2_4_to_8(j->png);
  png_set_interlace_handling(j->png);
  // Width, channel count and row bytes read below reflect the transforms only after this update.
  png_read_update_info(j->png, j->info);

  const png_uint_32 width = png_get_image_width(j->png, j->info);
  const png_uint_32 height = png_get_image_height(j->png, j->info);
  const int channels = png_get_channels(j->png, j->info);
  const size_t row_bytes = png_get_rowbytes(j->png, j->info);
  // The GL format follows the channel count libpng actually delivers, so the upload
  // never reads more bytes per row than were decoded.
  if (width == 0 || height == 0 || channels < 1 || channels > 4 || row_bytes != width * channels) {
    png_destroy_read_struct(&j->png, &j->info, nullptr);
    return 0;
  }
  // One contiguous buffer with row pointers into it. That buffer becomes out->pixels, and the row
  // array is freed once reading ends.
  j->pixels = static_cast<uint8_t*>(std::malloc(row_bytes * height));
  j->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!j->pixels || !j->rows) png_error(j->png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y) j->rows[y] = j->pixels + y * row_bytes;
  png_read_image(j->png, j->rows);
  png_read_end(j->png, nullptr);
  png_destroy_read_struct(&j->png, &j->info, nullptr);
  std::free(j->rows);

  out->pixels = j->pixels;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->channels = channels;
  out->gl_format = GlFormatForChannels(channels);
  return 1;
}

// ---- JPEG --------------------------------------------------------------------------

namespace {

// base comes first, so the error manager pointer libjpeg holds can be cast back to the whole
// struct.
struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
};

// Jumps back to the decoder's setjmp instead of letting libjpeg's default handler end the process.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(err->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Memory source: the whole image is one buffer, so filling past its end is an error
// (libjpeg then sees a premature end and substitutes an EOI marker itself).
void SrcInit(j_decompress_ptr) {}
void SrcTerm(j_decompress_ptr) {}
// kEoi is static because libjpeg keeps reading through next_input_byte after this returns.
boolean SrcFill(j_decompress_ptr cinfo) {
  static const JOCTET kEoi[2] = {0xFF, JPEG_EOI};
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kEoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}
// A skip past the remaining bytes is treated like running out of data: with 10 bytes left and a
// skip of 20, libjpeg gets the EOI marker.
void SrcSkip(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<size_t>(count) > src->bytes_in_buffer) {
    SrcFill(cinfo);
    return;
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= count;
}

struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_source_mgr src;
  uint8_t* pixels = nullptr;
};

}  // namespace

// Fades alpha outside a circle centred on the image, whose radius is half the shorter side. Inside
// r0 (95% of the radius) alpha is kept; beyond it, k = (d² − r0²) / (0.05·r0²) scales alpha by 1 −
// k and clears it once k reaches 1. For 100×100, r0 is 47.5, and a pixel 48 from the centre gets k
// ≈ 0.42, so alpha 255 becomes 147. Needs 4 bytes per pixel.
void ApplyRoundMask(uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) return;
  const int radius = (width < height ? width : height) / 2;
  const double feather = 0.05;
  const double r0 = radius - feather * radius;
  const double r0sq = r0 * r0;
  const int cx = width / 2;
  const int cy = height / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - cx;
      const double dy = y - cy;
      const double d2 = dx * dx + dy * dy;
      if (d2 <= r0sq) continue;
      uint8_t* a = rgba + (static_cast<size_t>(y) * width + x) * 4 + 3;
      const double k = r0sq > 0 ? (d2 - r0sq) / (feather * r0sq) : 1.0;
      if (k >= 1.0) {
        *a = 0;
      } else {
        double v = *a - k * *a;
        *a = static_cast<uint8_t>(v + 0.5);
      }
    }
  }
}

// Outputs RGB, or RGBA with ApplyRoundMask's circular fade when round_mask is set. Returns 1 with
// the buffer handed to out.
int DecodeJpegMemory(const uint8_t* data, size_t size, int round_mask, DecodedImage* out) {
  if (!out) return 0;
  out->Reset();
  JpegJob job;
  JpegJob* const j = &job;
  j->cinfo.err = jpeg_std_error(&j->err.base);
  j->err.base.error_exit = JpegErrorExit;
  j->err.base.output_message = JpegOutputMessage;
  if (setjmp(j->err.jump)) {
    Log(LOG_WARNING, "GLTexture::Create JPG setjmp error == %d", j->err.base.msg_code);
    jpeg_destroy_decompress(&j->cinfo);
    std::free(j->pixels);
    return 0;
  }
  jpeg_create_decompress(&j->cinfo);
  // ERREXIT calls JpegErrorExit, so empty input also goes through the handler above.
  if (!data || size == 0) ERREXIT(&j->cinfo, JERR_INPUT_EMPTY);
  j->src.init_source = SrcInit;
  j->src.fill_input_buffer = SrcFill;
  j->src.skip_input_data = SrcSkip;
  j->src.resync_to_restart = jpeg_resync_to_restart;
  j->src.term_source = SrcTerm;
  j->src.next_input_byte = data;
  j->src.bytes_in_buffer = size;
  j->cinfo.src = &j->src;

  jpeg_read_header(&j->cinfo, TRUE);
  if (static_cast<int64_t>(j->cinfo.image_width) * j->cinfo.image_height > kMaxImagePixels) {
    jpeg_destroy_decompress(&j->cinfo);
    return 0;
  }
  // Caps libjpeg's working memory during decompression.
  j->cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
  const J_COLOR_SPACE space = j->cinfo.jpeg_color_space;
  if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) {
    // CMYK and YCCK would come out with four components per pixel, which the RGB
    // upload cannot take.
    jpeg_destroy_decompress(&j->cinfo);
    return 0;
  }
  // libjpeg converts grayscale and YCbCr to RGB, so three output components are expected below.
  j->cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&j->cinfo);
  // The last test in the check below rejects a width that this 16-bit cast truncated.
  const int width = static_cast<uint16_t>(j->cinfo.output_width);
  const int height = static_cast<uint16_t>(j->cinfo.output_height);
  if (j->cinfo.output_components != 3 || width == 0 || height == 0 || width > kMaxImageSide ||
      height > kMaxImageSide || static_cast<int>(j->cinfo.output_width) != width) {
    jpeg_destroy_decompress(&j->cinfo);
    return 0;
  }
  const int channels = round_mask ? 4 : 3;
  const size_t row_bytes = static_cast<size_t>(width) * channels;
  j->pixels = static_cast<uint8_t*>(std::malloc(row_bytes * height));
  if (!j->pixels) ERREXIT(&j->cinfo, JERR_OUT_OF_MEMORY);
  JSAMPROW line = nullptr;
  if (round_mask) {
    // Decode each row into its RGBA slot, then spread it out right to left.
    while (j->cinfo.output_scanline < j->cinfo.output_height) {
      // jpeg_read_scanlines advances output_scanline, which serves as the row index.
      uint8_t* row = j->pixels + j->cinfo.output_scanline * row_bytes;
      line = row;
      jpeg_read_scanlines(&j->cinfo, &line, 1);
      // Right to left because pixel x is written to bytes 4x..4x+3, which lie at or past its
      // source 3x..3x+2. Every byte overwritten belongs to a pixel already moved: pixel 1 writes
      // bytes 4..7 after pixels 2 and up are done.
      for (int x = width - 1; x >= 0; --x) {
        uint8_t r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
        row[x * 4] = r;
        row[x * 4 + 1] = g;
        row[x * 4 + 2] = b;
        row[x * 4 + 3] = 255;
      }
    }
  } else {
    while (j->cinfo.output_scanline < j->cinfo.output_height) {
      line = j->pixels + j->cinfo.output_scanline * row_bytes;
      jpeg_read_scanlines(&j->cinfo, &line, 1);
    }
  }
  jpeg_finish_decompress(&j->cinfo);
  jpeg_destroy_decompress(&j->cinfo);
  // Applied after libjpeg is destroyed; the mask touches only the alpha bytes.
  if (round_mask) ApplyRoundMask(j->pixels, width, height);

  out->pixels = j->pixels;
  out->width = width;
  out->height = height;
  out->channels = channels;
  out->gl_format = GlFormatForChannels(channels);
  return 1;
}

// ---- Header ------------------------------------------------------------------------

int ReadImageSize(const uint8_t* data, size_t size, bool png, int* width, int* height) {
  // Returns 1 with the size when the header parses and fits the decoders' limits, or 0 for
  // malformed, truncated or oversized input. Both lambdas read big-endian values.
  auto be16 = [&](size_t at) { return (data[at] << 8) | data[at + 1]; };
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3];
  };
  uint32_t w = 0, h = 0;
  if (png) {
    // Signature, then the IHDR chunk: length, type, width, height.
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!data || size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
      return 0;
    w = be32(16);
    h = be32(20);
  } else {
    // Markers after SOI up to the first start-of-frame (C0..CF but C4, C8, CC).
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
    // The walk starts just after SOI. A segment's length counts its own two bytes but not the
    // marker, hence the step of 2 + length: APP0 at offset 2 with length 16 puts the next marker
    // at 20.
    size_t at = 2;
    for (;;) {
      while (at < size && data[at] == 0xFF && at + 1 < size && data[at + 1] == 0xFF) ++at;  // fill bytes
      if (at + 4 > size || data[at] != 0xFF) return 0;
      const int marker = data[at + 1];
      const size_t length = static_cast<size_t>(be16(at + 2));
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        if (at + 9 > size) return 0;
        // Start-of-frame layout: length at +2, precision at +4, height at +5, width at +7.
        h = static_cast<uint32_t>(be16(at + 5));
        w = static_cast<uint32_t>(be16(at + 7));
        break;
      }
      // A scan, an end of image or a length under 2 before any frame means no size can be read.
      if (marker == 0xD9 || marker == 0xDA || length < 2) return 0;
      at += 2 + length;
    }
  }
  if (w == 0 || h == 0 || w > static_cast<uint32_t>(kMaxImageSide) || h > static_cast<uint32_t>(kMaxImageSide) ||
      static_cast<int64_t>(w) * h > kMaxImagePixels)
    return 0;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return 1;
}

// ---- Upload ------------------------------------------------------------------------

int UnpackAlignmentFor(size_t row_bytes) {
  // The largest of 8, 4, 2 and 1 dividing the row size matches the tightly packed rows the
  // decoders produce: RGB width 10 gives 30 bytes and alignment 2.
  if (row_bytes % 8 == 0) return 8;
  if (row_bytes % 4 == 0) return 4;
  if (row_bytes % 2 == 0) return 2;
  return 1;
}

namespace {

// Texture name -> bytes the driver keeps for it.
std::unordered_map<unsigned, size_t>& UploadedSizes() {
  // Function-local so the map is built on first use.
  static std::unordered_map<unsigned, size_t> sizes;
  return sizes;
}
// Always the sum of all values in the map.
size_t g_uploaded_bytes = 0;

// A new name enters at 0, so its first upload just adds. A re-upload replaces the old count: 4000
// bytes re-uploaded as 1000 lowers the total by 3000.
void RecordUpload(unsigned texture, size_t bytes) {
  size_t& slot = UploadedSizes()[texture];
  g_uploaded_bytes = g_uploaded_bytes - slot + bytes;
  slot = bytes;
}

}  // namespace

// Estimated bytes per texel kept by the driver, used only for the accounting.
size_t TexelBytesFor(unsigned gl_internal_format) {
  switch (gl_internal_format) {
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB5:
    case kGlRgb565: return 2;
    default: return 4;  // RGB8 is kept as RGBX
  }
}

// Names never uploaded are still passed to glDeleteTextures; the accounting just skips them.
void DeleteUploadedTexture(unsigned texture) {
  auto& sizes = UploadedSizes();
  auto it = sizes.find(texture);
  if (it != sizes.end()) {
    g_uploaded_bytes -= it->second;
    sizes.erase(it);
  }
  GLuint id = texture;
  glDeleteTextures(1, &id);
}

size_t UploadedTextureBytes() { return g_uploaded_bytes; }
int UploadedTextureCount() { return static_cast<int>(UploadedSizes().size()); }

int UploadImage(unsigned texture, const DecodedImage& image, unsigned internal_format) {
  // An internal format of 0 keeps the format of the decoded data.
  const unsigned internal = internal_format ? internal_format : image.gl_format;
  glPixelStorei(GL_UNPACK_ALIGNMENT, UnpackAlignmentFor(image.RowBytes()));
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // This replaces any earlier level-0 image of the texture, just as RecordUpload replaces its byte
  // count.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), image.width, image.height, 0,
               image.gl_format, GL_UNSIGNED_BYTE, image.pixels);
  glDisable(GL_TEXTURE_2D);
  RecordUpload(texture, static_cast<size_t>(image.width) * image.height * TexelBytesFor(internal));
  return 1;
}

// width and height receive 0 on failure, because the decoder resets the image before anything can
// fail.
int LoadPngTexture(const uint8_t* data, size_t size, unsigned texture, int* width, int* height) {
  DecodedImage image;
  int ok = DecodePngMemory(data, size, &image);
  if (ok) UploadImage(texture, image);
  if (width) *width = image.width;
  if (height) *height = image.height;
  return ok;
}

// Same as LoadPngTexture, with round_mask passed through to the JPEG decoder.
int LoadJpegTexture(const uint8_t* data, size_t size, unsigned texture, int* width, int* height, int round_mask) {
  DecodedImage image;
  int ok = DecodeJpegMemory(data, size, round_mask, &image);
  if (ok) UploadImage(texture, image);
  if (width) *width = image.width;
  if (height) *height = image.height;
  return ok;
}
