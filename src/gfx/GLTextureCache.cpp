#include "gfx/GLTextureCache.h"

#include <GL/gl.h>
#include <malloc.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "framework/Log.h"
#include "framework/Paths.h"
#include "framework/ResourcePackage.h"
#include "gfx/GLImageDecoder.h"

namespace {

// The picture's bytes from its package or its file: 1, 0 when it cannot be read, -1 when
// it cannot be opened (the caller's log tells the two apart).
int ReadPicture(const char* name, void* package, std::string* bytes) {
  if (package) {
    int entry_size = 0;
    uint8_t* data = static_cast<ResourcePackage*>(package)->GetDataFromName(name, &entry_size);
    if (!data) return 0;
    bytes->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(entry_size));
    delete[] data;
    return 1;
  }
  if (ReadWholeFile(name, bytes)) return 1;
  return access(name, R_OK) == 0 ? 0 : -1;
}

// The first GLTextureCache::kHeadBytes of a package entry, for its header.
int ReadPictureHead(const char* name, void* package, std::string* bytes, bool* whole) {
  int size = 0;
  uint8_t* data = static_cast<ResourcePackage*>(package)->GetHeadFromName(
      name, static_cast<int>(GLTextureCache::kHeadBytes), &size, whole);
  if (!data) return 0;
  bytes->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  delete[] data;
  return 1;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

int64_t FileStamp(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size) * 1000003 + static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
         st.st_mtim.tv_nsec;
}

}  // namespace

// The pictures being decoded ahead. The main thread adds every item before the thread
// starts and erases an item only once it is done; the thread decodes the items it was
// given, each into the item's own image, and marks it done under the lock.
struct GLTextureCache::Ahead {
  struct Item {
    Picture* picture = nullptr;  // main thread only
    int format = 0;
    uint32_t queued = 0;
    std::string bytes;   // the thread's until done
    DecodedImage image;  // the thread's until done
    bool done = false;   // under `lock`
  };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Item>> items;
  std::thread thread;
};

GLTextureCache& GLTextureCache::Instance() {
  // Never destroyed: textures owned by singletons that outlive the static destructors'
  // turn still let go of their pictures at exit.
  static GLTextureCache* cache = new GLTextureCache();
  return *cache;
}

int GLTextureCache::ResidentCount() const {
  int n = 0;
  for (const auto& p : m_pictures) n += p->texture != 0 ? 1 : 0;
  return n;
}

GLTextureCache::Picture* GLTextureCache::Acquire(const char* name, void* package, int format, int* error) {
  // A loose file is known by its full path: it is read again at its first draw, when the
  // working folder may be another, and two spellings of one path are one picture.
  std::string path = name;
  if (!package) {
    char resolved[PATH_MAX];
    if (realpath(name, resolved)) path = resolved;
  }
  char address[32];
  std::snprintf(address, sizeof address, "%p|", package);
  std::string key = std::string(address) + path;
  const int64_t stamp = package ? 0 : FileStamp(path.c_str());
  for (auto& p : m_pictures) {
    if (p->key == key && p->file_stamp == stamp && p->format == format) {
      ++p->refs;
      return p.get();
    }
  }
  // A new picture: its header is read here (the size every caller lays out with), its
  // pixels when it is first drawn. Of a file only the first block is read when the
  // header lies in it (a PNG's always does; a JPEG's after large metadata may not): a
  // start makes a few hundred pictures, most of them not drawn for a while.
  std::string bytes;
  bool whole = true;
  int r;
  if (package) r = ReadPictureHead(path.c_str(), package, &bytes, &whole);
  else r = ReadFileHead(path, kHeadBytes, &bytes, &whole) ? 1 : access(path.c_str(), R_OK) == 0 ? 0 : -1;
  if (r <= 0) {
    if (error) *error = r;
    return nullptr;
  }
  auto p = std::make_unique<Picture>();
  p->key = std::move(key);
  p->name = std::move(path);
  p->package = package;
  p->format = format;
  p->file_stamp = stamp;
  p->refs = 1;
  bool sized = ReadImageSize(Bytes(bytes), bytes.size(), format == 1, &p->width, &p->height);
  if (!sized && !whole && ReadPicture(p->name.c_str(), package, &bytes) > 0)
    sized = ReadImageSize(Bytes(bytes), bytes.size(), format == 1, &p->width, &p->height);
  if (!sized) {
    p->width = p->height = 0;
    p->broken = true;
  }
  p->sixteen = SixteenBit(p.get());  // read here: the working folder is the one of the name
  m_pictures.push_back(std::move(p));
  return m_pictures.back().get();
}

void GLTextureCache::Unload(Picture* p) {
  if (p->texture) {
    DeleteUploadedTexture(p->texture);
    m_resident_bytes -= p->bytes;
  }
  p->texture = 0;
  p->bytes = 0;
}

void GLTextureCache::Release(Picture* picture) {
  if (!picture || --picture->refs > 0) return;
  Unload(picture);
  for (size_t i = 0; i < m_pictures.size(); ++i) {
    if (m_pictures[i].get() == picture) {
      m_pictures.erase(m_pictures.begin() + static_cast<long>(i));
      break;
    }
  }
}

const std::vector<std::string>& GLTextureCache::SixteenBitList(void* package, const std::string& folder) {
  char address[32];
  std::snprintf(address, sizeof address, "%p|", package);
  const std::string key = std::string(address) + folder;
  for (const auto& l : m_sixteen)
    if (l.first == key) return l.second;
  std::vector<std::string> names;
  std::string text;
  const std::string path = package ? std::string("./raw/") + kSixteenBitList : folder + "/" + kSixteenBitList;
  if (ReadPicture(path.c_str(), package, &text) > 0) {
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (!line.empty() && line[0] != '#') names.push_back(line.substr(0, line.find('\t')));
      at = end + 1;
    }
  }
  m_sixteen.emplace_back(key, std::move(names));
  return m_sixteen.back().second;
}

bool GLTextureCache::SixteenBit(const Picture* p) {
  // The list lies next to the pictures: in the package, or in the picture's folder or
  // the one above it (raw/ for raw/item/...).
  const size_t slash = p->name.find_last_of('/');
  const std::string file = slash == std::string::npos ? p->name : p->name.substr(slash + 1);
  std::vector<std::string> folders;
  if (p->package) {
    folders.push_back("");
  } else if (slash != std::string::npos) {
    const std::string folder = p->name.substr(0, slash);
    folders.push_back(folder);
    const size_t up = folder.find_last_of('/');
    if (up != std::string::npos) folders.push_back(folder.substr(0, up));
  }
  for (const std::string& folder : folders)
    for (const std::string& n : SixteenBitList(p->package, folder))
      if (n == file) return true;
  return false;
}

unsigned GLTextureCache::Resident(Picture* p, uint32_t now) {
  p->last_drawn = now;
  if (p->texture || p->broken) return p->texture;
  DecodedImage image;
  if (p->ahead) {
    TakeAhead(p, &image);
    --p->refs;  // the cache's own: whoever draws it holds another
    return Upload(p, image);
  }
  std::string bytes;
  int ok = ReadPicture(p->name.c_str(), p->package, &bytes) > 0;
  if (ok) {
    ok = p->format == 1 ? DecodePngMemory(Bytes(bytes), bytes.size(), &image)
                        : DecodeJpegMemory(Bytes(bytes), bytes.size(), 0, &image);
  }
  if (!ok) image.Reset();
  return Upload(p, image);
}

bool GLTextureCache::IsOpaque(const DecodedImage& image) {
  if (!image.pixels) return false;
  if (image.channels == 1 || image.channels == 3) return true;
  if (image.channels != 2 && image.channels != 4) return false;
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  const int step = image.channels;
  const uint8_t* a = image.pixels + (step - 1);
  uint8_t all = 255;
  for (size_t i = 0; i < count; ++i, a += step) all &= *a;
  return all == 255;
}

unsigned GLTextureCache::Upload(Picture* p, const DecodedImage& image) {
  if (!image.pixels || image.width != p->width || image.height != p->height) {
    Log(LOG_WARNING, "GLTexture::Create ERROR code = 0 (%s)", p->name.c_str());
    p->broken = true;
    return 0;
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  if (id == 0) return 0;
  // The upload happens in the middle of a draw: the caller's texturing switch and
  // binding stay as they were.
  const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  unsigned internal = 0;
  if ((image.channels == 3 || image.channels == 4) && p->sixteen) {
    if (m_rgb565 < 0) {
      const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
      m_rgb565 = ext && std::strstr(ext, "GL_ARB_ES2_compatibility") ? 1 : 0;
    }
    if (m_rgb565) internal = kGlRgb565;
  }
  UploadImage(id, image, internal);
  // 5-6-5 keeps no alpha: such a texture samples as opaque whatever the file held.
  p->opaque = internal == kGlRgb565 || IsOpaque(image);
  if (texturing) glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  p->texture = id;
  p->bytes = static_cast<size_t>(image.width) * image.height * TexelBytesFor(internal ? internal : image.gl_format);
  m_resident_bytes += p->bytes;
  ++m_uploads;
  return id;
}

void GLTextureCache::Prefetch(const std::vector<Picture*>& pictures, uint32_t now) {
  struct Work {
    Picture* picture;
    std::string bytes;
    DecodedImage image;
  };
  std::vector<std::unique_ptr<Work>> work;
  for (Picture* p : pictures) {
    if (p && p->ahead) Resident(p, now);  // decoded already (or under way): only uploaded
    if (!p || p->texture || p->broken) continue;
    bool twice = false;
    for (const auto& w : work) twice = twice || w->picture == p;
    if (twice) continue;
    auto w = std::make_unique<Work>();
    w->picture = p;
    work.push_back(std::move(w));
  }
  if (work.empty()) return;
  // In rounds of one picture a thread, each round read, decoded, uploaded and freed
  // before the next: at most that many files and decoded copies are held at once.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t per_round = std::min<size_t>(cores, 4);
  for (size_t first = 0; first < work.size(); first += per_round) {
    const size_t end = std::min(work.size(), first + per_round);
    for (size_t i = first; i < end; ++i) {
      Work& w = *work[i];
      if (ReadPicture(w.picture->name.c_str(), w.picture->package, &w.bytes) <= 0) w.picture = nullptr;
    }
    std::atomic<size_t> next{first};
    auto decode = [&] {
      for (size_t i; (i = next.fetch_add(1)) < end;) {
        Work& w = *work[i];
        if (!w.picture) continue;  // its file could not be read: left to its first draw
        const int ok = w.picture->format == 1 ? DecodePngMemory(Bytes(w.bytes), w.bytes.size(), &w.image)
                                              : DecodeJpegMemory(Bytes(w.bytes), w.bytes.size(), 0, &w.image);
        if (!ok) w.image.Reset();
        std::string().swap(w.bytes);  // freed at once: the file's bytes are not needed again
      }
    };
    std::vector<std::thread> threads;
    for (size_t i = first + 1; i < end; ++i) threads.emplace_back(decode);
    decode();
    for (std::thread& t : threads) t.join();
    for (size_t i = first; i < end; ++i) {
      Work& w = *work[i];
      if (!w.picture) continue;
      w.picture->last_drawn = now;
      Upload(w.picture, w.image);
      w.image.Reset();  // the texture holds the pixels now
    }
  }
}

void GLTextureCache::DecodeAhead(const std::vector<std::string>& names, void* package, uint32_t now) {
  FinishAheadThread();  // a previous round's items stay, done
  if (!m_ahead) m_ahead = std::make_unique<Ahead>();
  std::vector<Ahead::Item*> work;
  for (const std::string& name : names) {
    const bool png = name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".png") == 0;
    Picture* p = Acquire(name.c_str(), package, png ? 1 : 0, nullptr);
    if (!p) continue;
    if (p->ahead || p->texture || p->broken) {
      Release(p);
      continue;
    }
    auto item = std::make_unique<Ahead::Item>();
    item->picture = p;
    item->format = p->format;
    item->queued = now;
    if (ReadPicture(p->name.c_str(), p->package, &item->bytes) <= 0) {
      Release(p);
      continue;
    }
    p->ahead = true;  // the reference Acquire took is the cache's now
    work.push_back(item.get());
    m_ahead->items.push_back(std::move(item));
  }
  if (work.empty()) return;
  Ahead* ahead = m_ahead.get();
  ahead->thread = std::thread([ahead, work] {
    for (Ahead::Item* item : work) {
      const int ok = item->format == 1 ? DecodePngMemory(Bytes(item->bytes), item->bytes.size(), &item->image)
                                       : DecodeJpegMemory(Bytes(item->bytes), item->bytes.size(), 0, &item->image);
      if (!ok) item->image.Reset();
      std::string().swap(item->bytes);
      std::lock_guard<std::mutex> g(ahead->lock);
      item->done = true;
      ahead->changed.notify_all();
    }
  });
}

int GLTextureCache::AheadCount() const { return m_ahead ? static_cast<int>(m_ahead->items.size()) : 0; }

void GLTextureCache::TakeAhead(Picture* p, DecodedImage* image) {
  p->ahead = false;
  if (!m_ahead) return;
  auto& items = m_ahead->items;
  for (size_t i = 0; i < items.size(); ++i) {
    Ahead::Item* item = items[i].get();
    if (item->picture != p) continue;
    {
      std::unique_lock<std::mutex> g(m_ahead->lock);
      m_ahead->changed.wait(g, [item] { return item->done; });
    }
    // Done: the thread no longer touches the item.
    std::swap(image->pixels, item->image.pixels);
    image->width = item->image.width;
    image->height = item->image.height;
    image->channels = item->image.channels;
    image->gl_format = item->image.gl_format;
    items.erase(items.begin() + static_cast<long>(i));
    break;
  }
  if (items.empty()) FinishAheadThread();
}

void GLTextureCache::FinishAheadThread() {
  if (m_ahead && m_ahead->thread.joinable()) m_ahead->thread.join();
}

void GLTextureCache::Trim(uint32_t now) {
  // Pictures decoded ahead and never asked for are given up after a while.
  if (m_ahead && !m_ahead->items.empty()) {
    for (size_t i = 0; i < m_ahead->items.size();) {
      Ahead::Item* item = m_ahead->items[i].get();
      bool done;
      {
        std::lock_guard<std::mutex> g(m_ahead->lock);
        done = item->done;
      }
      if (!done || now - item->queued < kAheadKeepMs) {
        ++i;
        continue;
      }
      Picture* p = item->picture;
      DecodedImage image;
      TakeAhead(p, &image);  // erases item i
      Release(p);
      if (!m_ahead || m_ahead->items.empty()) break;
    }
  }
  bool released = false;
  while (m_resident_bytes > m_budget) {
    Picture* oldest = nullptr;
    for (auto& p : m_pictures) {
      if (!p->texture || now - p->last_drawn < m_min_idle_ms) continue;
      if (!oldest || static_cast<int32_t>(p->last_drawn - oldest->last_drawn) < 0) oldest = p.get();
    }
    if (!oldest) break;  // everything uploaded is still in use
    Unload(oldest);
    released = true;
  }
  // The driver's storage of the released textures goes back to the system, also the
  // small blocks freed with it inside the heap.
  if (released) malloc_trim(0);
}
