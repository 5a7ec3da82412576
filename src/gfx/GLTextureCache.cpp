#include "gfx/GLTextureCache.h"

#include <GL/gl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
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

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

int64_t FileStamp(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size) * 1000003 + static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
         st.st_mtim.tv_nsec;
}

}  // namespace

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
  // A new picture: its bytes are read once here for the header (the size every caller
  // lays out with), and again when it is first drawn.
  std::string bytes;
  const int r = ReadPicture(path.c_str(), package, &bytes);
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
  if (!ReadImageSize(Bytes(bytes), bytes.size(), format == 1, &p->width, &p->height)) {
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
  std::string bytes;
  DecodedImage image;
  int ok = ReadPicture(p->name.c_str(), p->package, &bytes) > 0;
  if (ok) {
    ok = p->format == 1 ? DecodePngMemory(Bytes(bytes), bytes.size(), &image)
                        : DecodeJpegMemory(Bytes(bytes), bytes.size(), 0, &image);
  }
  if (!ok) image.Reset();
  return Upload(p, image);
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

void GLTextureCache::Trim(uint32_t now) {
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
