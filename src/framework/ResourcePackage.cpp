/*
 * Reads and writes one package file of named entries. A reader opens it with Open, OpenInFolder or
 * OpenFile, which check the header (magic, version, entry count against the file size, key length)
 * and keep the FILE open. Each lookup then walks the records from the start, matching the last
 * name component without case, and restores the entry by its method (stored, scrambled or zlib)
 * into a new buffer. ResourcePackageWriter builds entries in memory and Bytes lays them out the
 * way Lookup walks them. Both sides use Descramble, whose byte-by-byte XOR undoes itself.
 */
#include "framework/ResourcePackage.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "framework/Log.h"

namespace {

// OpenFile refuses any file whose first four bytes differ from these.
constexpr char kMagic[4] = {'T', 'V', 'P', 'K'};
// Header fields.
constexpr int kVersionAt = 4;
// Byte offsets inside the header; the static_assert in OpenFile keeps the key field (kKeyField
// bytes from kKeyAt) inside kHeaderSize.
constexpr int kCountAt = 8;
constexpr int kKeyLengthAt = 12;
constexpr int kKeyAt = 16;
constexpr int kKeyField = 16;
// Entry record fields.
constexpr int kRestoredAt = 4;
// Byte offsets inside one entry record, counted from the record's start.
constexpr int kStoredAt = 8;
constexpr int kAttributesAt = 12;
constexpr int kNameAt = 16;
constexpr int kMethodAt = 200;
// zlib's deflate never shrinks data by more than about 1032 to 1: a restored size
// beyond that for its stored size is not a real zlib entry.
constexpr int64_t kMaxInflateRatio = 1032;

// Little-endian whatever the host: bytes 01 02 00 00 read as 513.
int32_t ReadInt(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Inverse of ReadInt; `out` must already hold at least at + 4 bytes.
void PutInt(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Only A to Z fold, so matching does not depend on the locale and bytes above 127 compare as they
// are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string s) {
  for (char& c : s) c = LowerAscii(c);
  return s;
}

// The writer keeps only what follows the last '/': "ui/ok.png" is stored as "ok.png".
std::string LastComponent(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

// ---- Reading -----------------------------------------------------------------------

ResourcePackage::~ResourcePackage() { Close(); }

// Every field goes back to empty, so after a failed open IsOpen is false and Lookup returns null.
void ResourcePackage::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_open = 0;
  m_entry_count = 0;
  m_key_length = 0;
  std::memset(m_name_key, 0, sizeof m_name_key);
  m_file_size = 0;
}

// Null when the file is missing, is not a regular file, or fails Open (which logs why).
std::unique_ptr<ResourcePackage> ResourcePackage::OpenInFolder(const std::string& folder) {
  const std::string path = folder + "/" + kFileName;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  auto package = std::make_unique<ResourcePackage>();
  if (!package->Open(path.c_str())) return nullptr;
  return package;
}

int ResourcePackage::Open(const char* path) {
  Close();
  if (!path) return 0;
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    Log(LOG_WARNING, "[WARNING]: ResourcePackage::Open| cannot open %s", path);
    return 0;
  }
  if (!OpenFile(f)) {
    Log(LOG_WARNING, "[WARNING]: ResourcePackage::Open| %s is not a usable package", path);
    return 0;
  }
  Log(LOG_TRACE, "ResourcePackage::Open| %s, %d entries", path, m_entry_count);
  return 1;
}

// The package takes the FILE: it is stored at once, so each failing check's Close also closes it.
// A failed fseek leaves size at -1, which the size check rejects.
int ResourcePackage::OpenFile(FILE* file) {
  Close();
  if (!file) return 0;
  m_file = file;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  uint8_t header[kHeaderSize];
  if (size < kHeaderSize || std::fseek(file, 0, SEEK_SET) != 0 ||
      std::fread(header, 1, kHeaderSize, file) != static_cast<size_t>(kHeaderSize) ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0 || ReadInt(header + kVersionAt) != static_cast<int32_t>(kVersion)) {
    Close();
    return 0;
  }
  // The entry loop keeps one record slot per entry, and every entry takes at least its
  // record's bytes: a count beyond either is a damaged header.
  const int32_t count = ReadInt(header + kCountAt);
  // With a count of 3 the file must hold at least kHeaderSize + 3 * kRecordSize bytes; the product
  // is taken in 64 bits so it cannot overflow.
  if (count < 0 || count > kMaxEntries ||
      static_cast<int64_t>(kHeaderSize) + static_cast<int64_t>(count) * kRecordSize > size) {
    Log(LOG_WARNING, "[WARNING]: ResourcePackage::Open| entry count %d does not fit the package", count);
    Close();
    return 0;
  }
  // The key length is checked before the key is read: it must stay inside the key.
  const int32_t key_length = ReadInt(header + kKeyLengthAt);
  if (key_length < 0 || key_length > kMaxKeyLength) {
    Log(LOG_WARNING, "[WARNING]: ResourcePackage::Open| key length %d", key_length);
    Close();
    return 0;
  }
  // One byte longer than the copy, so strlen stops at the extra zero even when every key byte is
  // set.
  char key[kMaxKeyLength + 1] = {};
  std::memcpy(key, header + kKeyAt, kMaxKeyLength);
  static_assert(kKeyAt + kKeyField <= kHeaderSize);
  // Descramble reads key[key_length - 1] and refuses a length beyond the text: key "ab" with
  // length 3 is rejected here instead.
  if (key_length > 0 && key_length > static_cast<int>(std::strlen(key))) {
    Log(LOG_WARNING, "[WARNING]: ResourcePackage::Open| key length %d beyond the key", key_length);
    Close();
    return 0;
  }
  // The fields are set only once every check passed, so a half-valid header leaves nothing open.
  m_file = file;
  m_file_size = size;
  m_entry_count = count;
  m_key_length = key_length;
  std::memcpy(m_name_key, key, sizeof m_name_key);
  m_open = 1;
  return 1;
}

// Each byte is XORed with two key bytes picked only by its index i: one cycling backwards through
// the first key_length characters, one at text_length mod (i + 1). From i >= text_length that
// index is the terminating 0, so only the first acts. Applying it twice gives back the input. With
// stop_at_zero it ends after the first restored 0, leaving the rest of a name field as stored.
// Returns 0, data untouched, on empty or inconsistent arguments.
int ResourcePackage::Descramble(uint8_t* data, int size, const char* key, int key_length, bool stop_at_zero) {
  if (!key || !*key || key_length <= 0 || !data || size <= 0) return 0;
  const size_t text_length = std::strlen(key);
  if (static_cast<size_t>(key_length) > text_length) return 0;
  for (int i = 0; i < size; ++i) {
    uint8_t b = data[i] ^ static_cast<uint8_t>(key[key_length - 1 - (i % key_length)]);
    b ^= static_cast<uint8_t>(key[text_length % (static_cast<size_t>(i) + 1)]);
    data[i] = b;
    if (stop_at_zero && b == 0) break;
  }
  return 1;
}

// A limit of -1 restores the whole entry.
uint8_t* ResourcePackage::GetDataFromName(const char* name, int* out_size) {
  return Lookup(name, -1, out_size, nullptr);
}

// A negative head size counts as 0.
uint8_t* ResourcePackage::GetHeadFromName(const char* name, int max_bytes, int* out_size, bool* whole) {
  return Lookup(name, max_bytes < 0 ? 0 : max_bytes, out_size, whole);
}

// Returns a buffer from new[] or null; *out_size is 0 on every failure. Each call rescans from the
// first record, reading each into m_entries and seeking past other entries' bytes; `position`
// follows the file offset so stored sizes can be checked against what remains.
uint8_t* ResourcePackage::Lookup(const char* name, int limit, int* out_size, bool* whole) {
  if (!IsOpen()) return nullptr;
  int ignored = 0;
  int* size_out = out_size ? out_size : &ignored;
  *size_out = 0;
  if (!name) return nullptr;

  // Only the text after the last separator counts: "ui/Button.PNG" looks for "button.png".
  const char* cut = std::strrchr(name, m_separator);
  cut = cut ? cut + 1 : name;
  char wanted[kNameSize + 1];
  const size_t wanted_length = std::strlen(cut);
  if (wanted_length > kNameSize) return nullptr;  // no stored name is that long
  // The loop runs through the terminating 0 so `wanted` is a complete string.
  for (size_t i = 0; i <= wanted_length; ++i) wanted[i] = LowerAscii(cut[i]);

  if (std::fseek(m_file, kHeaderSize, SEEK_SET) != 0) return nullptr;
  long position = kHeaderSize;
  for (int i = 0; i < m_entry_count; ++i) {
    uint8_t* record = m_entries[i].bytes;
    if (std::fread(record, 1, kRecordSize, m_file) != static_cast<size_t>(kRecordSize)) return nullptr;
    position += kRecordSize;
    const int32_t restored = ReadInt(record + kRestoredAt);
    const int32_t stored = ReadInt(record + kStoredAt);
    const uint32_t attributes = static_cast<uint32_t>(ReadInt(record + kAttributesAt));
    if (attributes & kFolderAttribute) continue;  // a folder has no stored bytes
    // The stored bytes must lie inside the file: a size beyond it is a damaged record,
    // and everything after it would be read from the wrong place.
    if (stored < 0 || stored > kMaxEntryBytes || stored > m_file_size - position) return nullptr;

    // The extra byte and the 0 set below end the name even when all kNameSize bytes are used.
    char entry_name[kNameSize + 1];
    std::memcpy(entry_name, record + kNameAt, kNameSize);
    if (m_key_length != 0)
      Descramble(reinterpret_cast<uint8_t*>(entry_name), kNameSize, m_name_key, m_key_length, true);
    entry_name[kNameSize] = 0;
    for (char* c = entry_name; *c; ++c) *c = LowerAscii(*c);
    // Not this entry: skip its stored bytes to reach the next record.
    if (std::strcmp(entry_name, wanted) != 0) {
      if (std::fseek(m_file, stored, SEEK_CUR) != 0) return nullptr;
      position += stored;
      continue;
    }

    // The sizes are checked before anything is allocated. Stored and scrambled entries
    // restore from their own bytes, so they need at least as many as they restore (a
    // shorter one would hand back an uninitialised tail); a zlib entry is bounded by
    // zlib's largest compression ratio.
    const int32_t method = ReadInt(record + kMethodAt);
    if (restored < 0 || restored > kMaxEntryBytes) return nullptr;
    switch (method) {
      case kStored:
      case kScrambled:
        if (stored < restored) return nullptr;
        break;
      case kZlib:
        if (restored > static_cast<int64_t>(stored) * kMaxInflateRatio + 64) return nullptr;
        break;
      default:
        return nullptr;
    }
    // Of the restored bytes, all or only the first `limit`.
    const int32_t wanted_bytes = limit < 0 ? restored : std::min(restored, limit);
    // At least one byte, so an empty entry still comes back as a non-null buffer with size 0.
    std::unique_ptr<uint8_t[]> result(new (std::nothrow) uint8_t[wanted_bytes > 0 ? wanted_bytes : 1]);
    if (!result) return nullptr;
    // A zlib head inflates only as far as the head reaches, never the whole entry.
    if (method == kZlib && wanted_bytes < restored) {
      if (!InflateHead(stored, result.get(), wanted_bytes)) return nullptr;
    } else if (method == kZlib) {
      std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[stored > 0 ? stored : 1]);
      if (!packed || std::fread(packed.get(), 1, static_cast<size_t>(stored), m_file) != static_cast<size_t>(stored))
        return nullptr;
      uLongf length = static_cast<uLongf>(restored);
      // Exactly the restored size must come out, or the tail would be uninitialised.
      if (uncompress(result.get(), &length, packed.get(), static_cast<uLong>(stored)) != Z_OK ||
          length != static_cast<uLongf>(restored))
        return nullptr;
    } else {
      if (std::fread(result.get(), 1, static_cast<size_t>(wanted_bytes), m_file) != static_cast<size_t>(wanted_bytes))
        return nullptr;
      // By length: binary entries hold 0 bytes, and every one of them comes back. Each
      // byte restores by its own place, so a head restores as the whole would.
      if (method == kScrambled && (wanted_bytes > 0 || wanted_bytes == restored) &&
          !Descramble(result.get(), wanted_bytes, m_name_key, m_key_length, false))
        return nullptr;
    }
    // `whole` is true only when nothing was cut off.
    if (whole) *whole = wanted_bytes == restored;
    *size_out = wanted_bytes;
    // The caller owns the buffer and frees it with delete[].
    return result.release();
  }
  return nullptr;
}

// Inflates from the current file position, reading at most `stored` bytes in 16 KiB chunks. It
// succeeds only when `out` is full: a stream that ends first leaves avail_out above 0 and fails.
// For a 100-byte head of a 5000-byte entry it stops once the first 100 bytes are out.
bool ResourcePackage::InflateHead(int32_t stored, uint8_t* out, int32_t out_size) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  uint8_t chunk[16384];
  int32_t left = stored;
  z.next_out = out;
  z.avail_out = static_cast<uInt>(out_size);
  int r = Z_OK;
  while (z.avail_out > 0 && r == Z_OK) {
    if (z.avail_in == 0) {
      const size_t n = std::fread(chunk, 1, std::min<size_t>(sizeof chunk, static_cast<size_t>(left)), m_file);
      if (n == 0) break;  // the stream ends before the head is full
      left -= static_cast<int32_t>(n);
      z.next_in = chunk;
      z.avail_in = static_cast<uInt>(n);
    }
    r = inflate(&z, Z_NO_FLUSH);
  }
  const bool ok = z.avail_out == 0 && (r == Z_OK || r == Z_STREAM_END);
  inflateEnd(&z);
  return ok;
}

// ---- Writing -----------------------------------------------------------------------

ResourcePackageWriter::ResourcePackageWriter(std::string name_key) : m_key(std::move(name_key)) {
  // The reader measures the key with strlen, so a key with a 0 inside or longer than kMaxKeyLength
  // is refused; it is cleared, names then stay plain, and m_error records why.
  if (m_key.size() > static_cast<size_t>(ResourcePackage::kMaxKeyLength) || m_key.find('\0') != std::string::npos) {
    m_error = "the name key holds at most 15 characters";
    m_key.clear();
  }
}

// The name must stay shorter than kNameSize so its terminating 0 fits the field. Duplicates are
// compared without case because Lookup returns the first match and would hide a second.
bool ResourcePackageWriter::CheckName(const std::string& name) {
  if (name.empty() || name.size() >= static_cast<size_t>(ResourcePackage::kNameSize) ||
      name.find('\0') != std::string::npos || name.find('/') != std::string::npos) {
    m_error = "bad entry name '" + name + "' (1 to 59 bytes, no '/')";
    return false;
  }
  if (m_entries.size() >= static_cast<size_t>(ResourcePackage::kMaxEntries)) {
    m_error = "more than 512 entries";
    return false;
  }
  const std::string lower = Lower(name);
  for (const Entry& e : m_entries) {
    if (Lower(e.name) == lower) {
      m_error = "two entries named '" + name + "': names are matched without folders and case";
      return false;
    }
  }
  return true;
}

// kBest compresses and keeps zlib only when smaller: 100 bytes that pack to 120 are stored plain.
// An explicit kZlib keeps the packed form anyway.
bool ResourcePackageWriter::AddEntry(const std::string& path_name, const uint8_t* data, size_t size, int method) {
  const std::string name = LastComponent(path_name);
  if (!CheckName(name)) return false;
  if (size > static_cast<size_t>(ResourcePackage::kMaxEntryBytes)) {
    m_error = "entry '" + name + "' is larger than a package entry may be";
    return false;
  }
  Entry e;
  e.name = name;
  e.restored_size = static_cast<uint32_t>(size);
  const std::string raw(reinterpret_cast<const char*>(data), size);
  if (method == kBest || method == ResourcePackage::kZlib) {
    uLongf length = compressBound(static_cast<uLong>(size));
    std::string packed(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK) {
      m_error = "zlib failed on '" + name + "'";
      return false;
    }
    packed.resize(length);
    if (method == ResourcePackage::kZlib || packed.size() < size) {
      e.method = ResourcePackage::kZlib;
      e.stored = std::move(packed);
    } else {
      e.method = ResourcePackage::kStored;
      e.stored = raw;
    }
  } else if (method == ResourcePackage::kStored) {
    e.method = ResourcePackage::kStored;
    e.stored = raw;
  } else if (method == ResourcePackage::kScrambled) {
    // Descramble does nothing for size 0, so an empty scrambled entry is refused.
    if (m_key.empty() || size == 0) {
      m_error = "a scrambled entry needs a name key and at least one byte";
      return false;
    }
    e.method = ResourcePackage::kScrambled;
    e.stored = raw;
    // Because Descramble undoes itself, the reader's call restores these bytes.
    ResourcePackage::Descramble(reinterpret_cast<uint8_t*>(e.stored.data()), static_cast<int>(size), m_key.c_str(),
                                static_cast<int>(m_key.size()), false);
  } else {
    m_error = "unknown storage method";
    return false;
  }
  m_entries.push_back(std::move(e));
  return true;
}

// Folder records carry the folder attribute and no stored bytes; Lookup skips them.
bool ResourcePackageWriter::AddFolder(const std::string& path_name) {
  const std::string name = LastComponent(path_name);
  if (!CheckName(name)) return false;
  Entry e;
  e.name = name;
  e.attributes = ResourcePackage::kFolderAttribute;
  m_entries.push_back(std::move(e));
  return true;
}

// The header comes first, then each entry's record followed at once by its stored bytes, the order
// Lookup reads.
std::string ResourcePackageWriter::Bytes() const {
  std::string out(ResourcePackage::kHeaderSize, '\0');
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  PutInt(&out, kVersionAt, ResourcePackage::kVersion);
  PutInt(&out, kCountAt, static_cast<uint32_t>(m_entries.size()));
  PutInt(&out, kKeyLengthAt, static_cast<uint32_t>(m_key.size()));
  // Key bytes beyond its length stay 0, so the reader's strlen finds the key's end.
  std::memcpy(out.data() + kKeyAt, m_key.data(), m_key.size());
  for (const Entry& e : m_entries) {
    std::string record(ResourcePackage::kRecordSize, '\0');
    PutInt(&record, kRestoredAt, e.restored_size);
    PutInt(&record, kStoredAt, static_cast<uint32_t>(e.stored.size()));
    PutInt(&record, kAttributesAt, e.attributes);
    // The whole name field is scrambled, its terminating 0 included, so that the
    // lookup's descrambling ends right after the name.
    std::memcpy(record.data() + kNameAt, e.name.data(), e.name.size());
    if (!m_key.empty())
      ResourcePackage::Descramble(reinterpret_cast<uint8_t*>(record.data() + kNameAt), ResourcePackage::kNameSize,
                                  m_key.c_str(), static_cast<int>(m_key.size()), false);
    PutInt(&record, kMethodAt, static_cast<uint32_t>(e.method));
    out += record;
    out += e.stored;
  }
  return out;
}
