#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The pictures behind the file-backed textures: one entry per picture however many
// GLTexture objects show it (the shared images, the scenes and the modes refer to the
// same files), counted by references. An entry is made from the picture's header
// alone; its pixels are read, decoded and uploaded the first time one of its textures
// is drawn, and the decoded pixels are freed as soon as the GL texture holds them.
// Pictures the kit's build-time check found indistinguishable at 16 bits a texel
// (raw/texture16.txt, written by tolvan_texcheck) are uploaded as 5-6-5 where the
// driver has that format. When the uploaded pictures hold more than the budget, those not drawn for a while
// give their GL texture back, least recently drawn first; their next draw loads them
// again.
//
// Threads: main thread only (it makes GL calls and the textures belong to it). The
// one exception is the decode-ahead thread (DecodeAhead): it only decodes bytes handed
// to it into images of its own and marks them done under the ahead lock; the main
// thread takes them from there.
struct DecodedImage;

class GLTextureCache {
 public:
  struct Picture {
    std::string key;      // package address (or none) and the file name
    std::string name;     // package entry name, or the loose file's full path
    void* package = nullptr;
    int format = 0;       // GLTexture::ImageFormat
    int64_t file_stamp = 0;  // loose files: size and change time, so a rewritten file is read again
    int width = 0, height = 0;  // from the header; 0 x 0 when it cannot be read
    unsigned texture = 0;        // GL name while uploaded, 0 otherwise
    size_t bytes = 0;            // what the GL texture holds
    int refs = 0;
    uint32_t last_drawn = 0;     // tick of the last draw
    bool broken = false;         // decoding failed: the texture stays empty
    bool sixteen = false;        // on the 16-bit list
    bool ahead = false;          // being decoded ahead: the cache holds one reference
    bool opaque = false;         // every texel as uploaded has alpha 1 (set at upload)
  };

  static GLTextureCache& Instance();

  // The picture of `name` (format as GLTexture::ImageFormat) with one more reference,
  // or null when the file (or the package entry) cannot be read; `error` then says
  // whether it could not be opened (-1) or not be read (0).
  Picture* Acquire(const char* name, void* package, int format, int* error);
  // Drops a reference; the last one deletes the GL texture and the entry.
  void Release(Picture* picture);
  // The GL texture to draw `picture` with, uploading it first when needed (0 when the
  // picture cannot be decoded); marks it drawn now.
  unsigned Resident(Picture* picture, uint32_t now);

  // Makes the pictures resident before their first draw, decoding them in parallel on
  // worker threads (at most four) and uploading them here: a scene calls it when it is
  // shown, so its first frame finds its art ready. The files are read on the calling
  // thread; the workers only decode.
  void Prefetch(const std::vector<Picture*>& pictures, uint32_t now);

  // Starts decoding the pictures of `names` (files or package entries, as for Acquire)
  // on a thread of its own, their bytes read here, while the caller goes on: the
  // title's art is decoded while the loading picture is drawn, so the title's first
  // frame only uploads it. The cache holds a reference to each picture until its image
  // is taken (its first draw or prefetch) or, left untaken, given up by Trim after
  // kAheadKeepMs. A name that cannot be read is skipped (its own load reports it).
  void DecodeAhead(const std::vector<std::string>& names, void* package, uint32_t now);
  int AheadCount() const;
  // Waits for the decode-ahead thread to end (before the program shuts down).
  void FinishAheadThread();

  // Gives back the GL textures of pictures not drawn for `min_idle_ms` while the
  // uploaded pictures hold more than the budget, least recently drawn first. Cheap when
  // under the budget: called after every frame.
  void Trim(uint32_t now);
  void SetBudget(size_t bytes, uint32_t min_idle_ms) {
    m_budget = bytes;
    m_min_idle_ms = min_idle_ms;
  }

  size_t ResidentBytes() const { return m_resident_bytes; }
  int PictureCount() const { return static_cast<int>(m_pictures.size()); }
  int ResidentCount() const;
  // Uploads and decodes since the start (a second upload of a picture means it was
  // released under the budget and drawn again).
  int Uploads() const { return m_uploads; }
  // True when every pixel of `image` is fully opaque: no alpha channel, or an alpha of
  // 255 throughout. Such a picture is drawn without blending, which gives the same
  // pixels (a source alpha of 1 replaces the destination) for much less work on a
  // software rasteriser.
  static bool IsOpaque(const DecodedImage& image);

  // The budget the program runs with: what the title, the lobby or a table shows at
  // once fits in it with room to spare (see docs/memory.md).
  static constexpr const char* kSixteenBitList = "texture16.txt";

  static constexpr size_t kDefaultBudget = size_t{24} << 20;
  static constexpr uint32_t kDefaultMinIdleMs = 3000;
  static constexpr uint32_t kAheadKeepMs = 20000;
  // What is read of a file for its header at first.
  static constexpr size_t kHeadBytes = 4096;

 private:
  GLTextureCache() = default;
  void Unload(Picture* p);
  // Uploads the decoded pixels of `p` (main thread); the GL name, or 0.
  unsigned Upload(Picture* p, const DecodedImage& image);
  // Moves the image decoded ahead for `p` into `image` (waiting for the thread when it
  // is not done yet; an empty image when it could not be decoded) and forgets the item.
  // The cache's reference stays with the caller to drop.
  void TakeAhead(Picture* p, DecodedImage* image);
  struct Ahead;
  std::unique_ptr<Ahead> m_ahead;

  // Whether `p` is on the 16-bit list of its package or folder.
  bool SixteenBit(const Picture* p);
  // The file names on the list of a package or a folder, read once.
  const std::vector<std::string>& SixteenBitList(void* package, const std::string& folder);

  // Package address and folder -> the file names on its 16-bit list.
  std::vector<std::pair<std::string, std::vector<std::string>>> m_sixteen;
  int m_rgb565 = -1;  // the driver takes GL_RGB565: -1 not asked yet

  std::vector<std::unique_ptr<Picture>> m_pictures;
  size_t m_resident_bytes = 0;
  size_t m_budget = kDefaultBudget;
  uint32_t m_min_idle_ms = kDefaultMinIdleMs;
  int m_uploads = 0;
};
