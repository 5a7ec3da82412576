#pragma once
// A resource package: one file that holds the art and the font face as named entries,
// read in place of the loose files under "./raw/". An entry is found by the last
// component of a path, without regard to letter case: "./raw/item/attack_01.png"
// finds the entry named by the file name alone.
//
// File layout, integers little-endian:
//   0     header, 284 bytes:
//           0  "TVPK"            4  format version (1)
//           8  entry count       12 name-key length (0: names are plain)
//           16 name key, 16 bytes, NUL-terminated (at most 15 characters); the rest 0
//   284   the entries, one after another: a 204-byte record, then its stored bytes
// Entry record:
//   4  restored size      8  stored size (bytes after the record; 0 for a folder)
//   12 attributes (0x10: folder, never matches)
//   16 name, 60 bytes, NUL-terminated, the last path component; scrambled with the
//      name key when the key length is not 0
//   200 storage method: 0 stored as is, 1 zlib stream, 2 scrambled with the name key
//   0, 76..199: not used by the lookup (0)
//
// The file is untrusted input (a damaged or altered install): every count and size is
// checked against the file's size and a sane limit before it is used or allocated.
// One package is read by one thread at a time (the main thread, which loads the art):
// a lookup moves the file's position.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ResourcePackage {
 public:
  static constexpr int kHeaderSize = 284;
  static constexpr int kRecordSize = 204;
  static constexpr int kMaxEntries = 512;
  static constexpr int kNameSize = 60;
  static constexpr int kMaxKeyLength = 15;
  static constexpr uint32_t kFolderAttribute = 0x10;
  static constexpr uint32_t kVersion = 1;
  // No entry of the kit comes near this (the largest picture and the font are a few
  // megabytes); a size above it is a damaged record.
  static constexpr int32_t kMaxEntryBytes = 64 << 20;
  // The package that replaces the "raw/" folder, next to it in the data folder.
  static constexpr const char* kFileName = "raw.pak";

  enum Method : int32_t { kStored = 0, kZlib = 1, kScrambled = 2 };

  ResourcePackage() = default;
  virtual ~ResourcePackage();
  ResourcePackage(const ResourcePackage&) = delete;
  ResourcePackage& operator=(const ResourcePackage&) = delete;

  // The package kFileName in `folder`, opened, or null when there is none or it cannot
  // be used (the loose files under raw/ are read then; an unusable one is logged).
  static std::unique_ptr<ResourcePackage> OpenInFolder(const std::string& folder);

  // Opens the package at `path`: 1, or 0 (logged) when it is missing or its header is
  // not a package's (magic, version, entry count, key).
  int Open(const char* path);
  // The same over an already open file, which the package takes over (closed on failure
  // too). Used for packages held in memory (fmemopen).
  int OpenFile(FILE* file);
  void Close();
  bool IsOpen() const { return m_open && m_file; }
  int EntryCount() const { return m_entry_count; }

  // The restored bytes of the entry named like the last component of `name`, as a
  // new[] buffer that the caller owns and frees with delete[], or null. On success
  // *out_size holds the restored size; it is set to 0 on any other outcome of an open
  // package and left untouched when the package is not open.
  uint8_t* GetDataFromName(const char* name, int* out_size);
  // The same, of at most the first `max_bytes` restored bytes (a picture's header):
  // *out_size holds how many came back, `whole` whether that is the whole entry.
  uint8_t* GetHeadFromName(const char* name, int max_bytes, int* out_size, bool* whole);

  // The name-key cipher: every byte i is XORed with key[length - 1 - i % length] and
  // with key[strlen(key) % (i + 1)]. Descrambling names stops after the first byte that
  // restores to 0 (`stop_at_zero`); data is restored by its length. Returns 0 (buffer
  // unchanged) for a missing or empty key, a length outside 1..strlen(key), or an empty
  // buffer. Scrambling is the same operation without the stop.
  static int Descramble(uint8_t* data, int size, const char* key, int key_length, bool stop_at_zero);

 private:
  // The lookup behind both: `limit` < 0 for the whole entry.
  uint8_t* Lookup(const char* name, int limit, int* out_size, bool* whole);
  // Inflates the first `out_size` bytes of a zlib entry of `stored` bytes at the file's
  // position.
  bool InflateHead(int32_t stored, uint8_t* out, int32_t out_size);
  // One record as it is in the file.
  struct EntryRecord {
    uint8_t bytes[kRecordSize];
  };

  int m_entry_count = 0;
  char m_name_key[kMaxKeyLength + 1] = {};
  int m_key_length = 0;
  EntryRecord m_entries[kMaxEntries] = {};
  int m_open = 0;
  FILE* m_file = nullptr;
  char m_separator = '/';
  long m_file_size = 0;
};

// Writes a package in the layout above (the packing tool and the tests).
class ResourcePackageWriter {
 public:
  // kBest: zlib when it makes the entry smaller, else stored as is.
  static constexpr int kBest = -1;

  // `name_key` (at most 15 characters) scrambles the entry names; empty keeps them plain.
  explicit ResourcePackageWriter(std::string name_key = "");

  // Adds an entry under `name` (its last path component, at most 59 bytes, not yet in
  // the package regardless of case). Method 2 needs a key. False with Error() set.
  bool AddEntry(const std::string& name, const uint8_t* data, size_t size, int method = kBest);
  // A folder entry: a record with the folder attribute and no stored bytes.
  bool AddFolder(const std::string& name);

  // The whole package file.
  std::string Bytes() const;
  const std::string& Error() const { return m_error; }
  int EntryCount() const { return static_cast<int>(m_entries.size()); }

 private:
  struct Entry {
    std::string name;
    uint32_t attributes = 0;
    int32_t method = 0;
    uint32_t restored_size = 0;
    std::string stored;
  };
  bool CheckName(const std::string& name);

  std::string m_key;
  std::vector<Entry> m_entries;
  std::string m_error;
};
