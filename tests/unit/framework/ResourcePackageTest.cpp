// The resource package: lookup by name, the three storage methods, and the checks that
// keep a damaged or altered package from crashing the program or handing back memory
// that was never written.
#include <gtest/gtest.h>

#include <ftw.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/Paths.h"
#include "framework/ResourcePackage.h"

namespace {

// Header and record field offsets of the package layout.
constexpr size_t kCountAt = 8;
// Offsets from the start of the file: the entry count is a 4-byte integer at 8 and the key length
// one at 12. The key's text starts at 16 and takes sixteen bytes, of which at most fifteen are
// read as the key.
constexpr size_t kKeyLengthAt = 12;
constexpr size_t kKeyAt = 16;
// The first record starts right after the header, so each record field below is added to
// kRecordAt. With a single entry, its stored bytes follow its record at kRecordAt + kRecordSize
// and run to the end of the file.
constexpr size_t kRecordAt = ResourcePackage::kHeaderSize;
// Offsets inside a record: the restored size at 4, the stored size at 8, the attributes at 12
// (0x10 makes the entry a folder), and the storage method at 200.
constexpr size_t kRestoredAt = 4;
constexpr size_t kStoredAt = 8;
constexpr size_t kAttributesAt = 12;
constexpr size_t kMethodAt = 200;

// nftw stops its walk when this returns nonzero. remove gives -1 on failure, so the first file
// that cannot be removed ends the cleanup.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Writes v little-endian over four existing bytes, e.g. 0x12345678 becomes 78 56 34 12 and -1
// becomes FF FF FF FF. `at + 4` must not pass the string's size, because operator[] does not
// check.
void PutInt(std::string* bytes, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// Bytes with 0s inside, as every PNG has.
std::string Binary(size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  // Every seventh byte, from index 0, is 0. The others depend on both the index and the seed, so
  // entries made with different seeds differ, e.g. i = 1 with seed 1 gives 31 + 17 = 48.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 7 == 0 ? 0 : (i * 31 + seed * 17) & 0xFF);
  return s;
}

// Copies exactly `size` bytes, zeros included, so a restored entry is compared whole and not cut
// at its first 0.
std::string Bytes(const uint8_t* data, int size) { return std::string(reinterpret_cast<const char*>(data), size); }

class ResourcePackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX and creates the folder, so every test writes into a folder of
    // its own.
    char tmpl[] = "/tmp/tolvan_package_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  // FTW_DEPTH visits a folder's contents before the folder itself, so remove can delete it once it
  // is empty. FTW_PHYS removes links themselves and does not follow them.
  void TearDown() override { nftw(root.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

  // Writes `bytes` as a package file and opens it; false when the package refuses it.
  bool OpenBytes(const std::string& bytes, ResourcePackage* package) {
    // Every call uses the same path, and WriteFileAtomic replaces what was there, so a test can
    // open several packages one after another.
    const std::string path = root + "/test.pak";
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    // Open returns 1 when it accepts the file. Missing files and a null path give 0 (see
    // ShortOrMissingFilesAreNotPackages).
    return package->Open(path.c_str()) == 1;
  }

  // The entry `name` of the package `bytes`: its restored bytes, or nullopt-like ""
  // with found = false.
  struct Lookup {
    bool opened = false;
    bool found = false;
    // Starts at -1 so a lookup that never writes the size can be told apart from one that sets it
    // to 0.
    int size = -1;
    std::string data;
  };
  Lookup Find(const std::string& bytes, const char* name) {
    Lookup r;
    // A fresh package for each lookup, so nothing left over from an earlier open or lookup can
    // affect the result.
    auto package = std::make_unique<ResourcePackage>();
    r.opened = OpenBytes(bytes, package.get());
    if (!r.opened) return r;
    // The caller owns the returned array. unique_ptr<uint8_t[]> releases it with delete[], and a
    // null result means not found.
    std::unique_ptr<uint8_t[]> data(package->GetDataFromName(name, &r.size));
    r.found = data != nullptr;
    if (data) r.data = Bytes(data.get(), r.size);
    return r;
  }

  // A package with one entry "entry.bin" of `data` by `method`.
  static std::string OneEntry(const std::string& data, int method, const std::string& key = "") {
    // With an empty key the writer leaves names in plain text and refuses kScrambled entries (see
    // TheWriterRefusesWhatTheLookupCouldNotFind).
    ResourcePackageWriter w(key);
    EXPECT_TRUE(w.AddEntry("entry.bin", reinterpret_cast<const uint8_t*>(data.data()), data.size(), method)) << w.Error();
    return w.Bytes();
  }

  std::string root;
};

// ---- Lookup ------------------------------------------------------------------------

TEST_F(ResourcePackageTest, EntriesComeBackWholeByLastComponentIgnoringCaseWithAndWithoutKey) {
  const std::string picture = Binary(5000, 1);
  const std::string face = Binary(300, 2);
  const std::string noise = Binary(64, 3);
  // "Tolvan-Art-15ch" is fifteen characters, the longest key the header's sixteen key bytes can
  // hold with a terminator.
  for (const std::string key : {"", "Tolvan-Art-15ch"}) {
    SCOPED_TRACE("key '" + key + "'");
    ResourcePackageWriter w(key);
    ASSERT_TRUE(w.AddFolder("item"));
    ASSERT_TRUE(w.AddEntry("raw/item/Attack_01.png", reinterpret_cast<const uint8_t*>(picture.data()), picture.size(),
                           ResourcePackage::kZlib));
    ASSERT_TRUE(w.AddEntry("Font_Bold_sum.ttf", reinterpret_cast<const uint8_t*>(face.data()), face.size(),
                           ResourcePackage::kStored));
    ASSERT_TRUE(w.AddEntry("noise.jpg", reinterpret_cast<const uint8_t*>(noise.data()), noise.size(),
                           key.empty() ? ResourcePackage::kStored : ResourcePackage::kScrambled));
    const std::string bytes = w.Bytes();
    // Without a key the name's text appears in the package bytes. With a key it must not appear
    // anywhere.
    EXPECT_EQ(bytes.find("Attack_01") == std::string::npos, !key.empty()) << "names are scrambled with a key";

    struct Case {
      const char* name;
      const std::string* want;
    } cases[] = {
        {"./raw/item/attack_01.png", &picture}, {"ATTACK_01.PNG", &picture}, {"/other/folder/Attack_01.png", &picture},
        {"./raw/Font_Bold_sum.ttf", &face},     {"noise.jpg", &noise},       {"./raw/missing.png", nullptr},
        {"./raw/item", nullptr},  // a folder entry never matches
        {"", nullptr},
    };
    // A name matches on its last path component, ignoring case. "./raw/item/attack_01.png" and
    // "/other/folder/Attack_01.png" both reach "raw/item/Attack_01.png". "./raw/item" ends in
    // "item", which only a folder entry carries, so it finds nothing.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Lookup r = Find(bytes, c.name);
      ASSERT_TRUE(r.opened);
      EXPECT_EQ(r.found, c.want != nullptr);
      if (c.want) {
        EXPECT_EQ(r.size, static_cast<int>(c.want->size()));
        EXPECT_EQ(r.data, *c.want);
      } else {
        // A miss on an open package sets the size to 0, not to the -1 it started with.
        EXPECT_EQ(r.size, 0);
      }
    }
  }
}

TEST_F(ResourcePackageTest, ScrambledBinaryEntriesComeBackWholeNotCutAtTheirFirstZero) {
  // Restored by length: an entry whose restored bytes hold 0s (a PNG's IHDR length,
  // say) keeps all of them.
  const std::string data = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + Binary(1000);
  // The data starts with a PNG signature followed by 0 bytes, so a restore that stopped at the
  // first 0 would give back only 8 bytes.
  Lookup r = Find(OneEntry(data, ResourcePackage::kScrambled, "key"), "entry.bin");
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.size, static_cast<int>(data.size()));
  EXPECT_EQ(r.data, data);
}

// A picture's header is read from the start of its entry alone: the head restores as the
// same bytes the whole entry starts with, by every method, and says whether it is all.
TEST_F(ResourcePackageTest, AHeadIsTheStartOfTheWholeEntryByEveryMethod) {
  const std::string data = Binary(40000, 5);
  struct Case {
    int method;
    const char* key;
  } cases[] = {{ResourcePackage::kStored, ""}, {ResourcePackage::kZlib, ""}, {ResourcePackage::kScrambled, "head-key"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const std::string bytes = OneEntry(data, c.method, c.key);
    ResourcePackage package;
    ASSERT_TRUE(OpenBytes(bytes, &package));
    // The limits cover none, a little, one byte short and exactly the size, plus past the end. A
    // limit of 90000 is cut to 40000 with whole = true, while 39999 gives 39999 bytes with whole =
    // false.
    for (int limit : {0, 33, 4096, 39999, 40000, 90000}) {
      SCOPED_TRACE(limit);
      int size = -1;
      bool whole = false;
      std::unique_ptr<uint8_t[]> head(package.GetHeadFromName("entry.bin", limit, &size, &whole));
      ASSERT_NE(head, nullptr);
      const int want = std::min(limit, 40000);
      EXPECT_EQ(size, want);
      EXPECT_EQ(whole, want == 40000);
      EXPECT_EQ(Bytes(head.get(), size), data.substr(0, static_cast<size_t>(want)));
    }
    // The whole entry still comes back after heads (the lookup starts over each time).
    Lookup r = Find(bytes, "entry.bin");
    EXPECT_EQ(r.data, data);
  }
}

TEST_F(ResourcePackageTest, AHeadPastTheEndOfACutZlibStreamFails) {
  std::string bytes = OneEntry(Binary(40000, 6), ResourcePackage::kZlib);
  // The stored stream cut short: its record still claims the full restored size, and the
  // stored size shrinks with the file so the record stays inside it.
  const int32_t stored = static_cast<int32_t>(bytes.size() - kRecordAt - ResourcePackage::kRecordSize);
  const int32_t kept = 200;
  bytes.resize(bytes.size() - static_cast<size_t>(stored - kept));
  // The stored size is lowered to match, so the record still fits the file. Only the restored size
  // still claims 40000.
  PutInt(&bytes, kRecordAt + kStoredAt, kept);
  ResourcePackage package;
  ASSERT_TRUE(OpenBytes(bytes, &package));
  int size = -1;
  bool whole = true;
  // Sixteen restored bytes can come from the first 200 bytes of the stream. `whole` stays false
  // because 16 is less than the claimed 40000.
  std::unique_ptr<uint8_t[]> small(package.GetHeadFromName("entry.bin", 16, &size, &whole));
  EXPECT_NE(small, nullptr) << "the start of the stream is there";
  EXPECT_FALSE(whole);
  // 39000 bytes need more of the stream than is left, so the head fails and the size is set to 0.
  // The full lookup after it fails too.
  std::unique_ptr<uint8_t[]> big(package.GetHeadFromName("entry.bin", 39000, &size, &whole));
  EXPECT_EQ(big, nullptr) << "a head the stream cannot fill";
  EXPECT_EQ(size, 0);
  EXPECT_FALSE(Find(bytes, "entry.bin").found);
}

TEST_F(ResourcePackageTest, LookupsRepeatAndAClosedPackageLeavesTheSizeAlone) {
  ResourcePackage package;
  int size = 1234;
  // On a package that was never opened the lookup returns null before touching the size.
  EXPECT_EQ(package.GetDataFromName("entry.bin", &size), nullptr);
  EXPECT_EQ(size, 1234) << "not open: the size is untouched";
  ASSERT_TRUE(OpenBytes(OneEntry("abc", ResourcePackage::kStored), &package));
  // On an open package a null name is a miss like any other: null, with the size set to 0.
  EXPECT_EQ(package.GetDataFromName(nullptr, &size), nullptr);
  EXPECT_EQ(size, 0);
  // Three identical lookups on one open package must each find the entry, so every lookup starts
  // over from the first record.
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<uint8_t[]> data(package.GetDataFromName("entry.bin", &size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data.get(), size), "abc");
  }
  package.Close();
  // After Close the package acts as if it was never opened: the size stays 99.
  size = 99;
  EXPECT_EQ(package.GetDataFromName("entry.bin", &size), nullptr);
  EXPECT_EQ(size, 99);
}

// ---- Header checks -----------------------------------------------------------------

TEST_F(ResourcePackageTest, HeadersThatDoNotFitThePackageAreRefused) {
  // One entry large enough that 513 records would fit in the file's size: the count is
  // bounded by the 512 record slots as well as by the size.
  const std::string big = OneEntry(Binary(110000), ResourcePackage::kStored);
  // The file is larger than a header plus 513 records. The 513-entry case can therefore only be
  // refused by the 512-slot limit, not by the file's size.
  ASSERT_GT(big.size(), size_t{ResourcePackage::kHeaderSize} + 513u * ResourcePackage::kRecordSize);
  // The key "abcdef" makes the real key length 6. Below, a length of 4 within that text is
  // accepted, while 7 runs past it and is refused.
  const std::string keyed = OneEntry("abc", ResourcePackage::kStored, "abcdef");

  struct Case {
    const char* what;
    std::string base;
    size_t at;
    int32_t value;
    bool opens;
  } cases[] = {
      {"the real count", big, kCountAt, 1, true},
      {"513 entries: more than the record slots", big, kCountAt, 513, false},
      {"512 entries fit the slots but not the file", OneEntry("abc", 0), kCountAt, 512, false},
      {"two entries where one record fits", OneEntry("abc", 0), kCountAt, 2, false},
      {"a negative count", big, kCountAt, -1, false},
      {"the real key length", keyed, kKeyLengthAt, 6, true},
      {"a key length past the 15-character key", keyed, kKeyLengthAt, 16, false},
      {"a huge key length", keyed, kKeyLengthAt, 0x7FFFFFFF, false},
      {"a negative key length", keyed, kKeyLengthAt, -3, false},
      {"a key length past the key's text", keyed, kKeyLengthAt, 7, false},
      {"a key shorter than the key's text", keyed, kKeyLengthAt, 4, true},
      {"no magic", big, 0, 0x12345678, false},
      {"another version", big, 4, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.base;
    // Each case overwrites one 4-byte header field in its own copy, so the base packages stay
    // unchanged from case to case.
    PutInt(&bytes, c.at, c.value);
    ResourcePackage package;
    EXPECT_EQ(OpenBytes(bytes, &package), c.opens);
    // A refused header also leaves the package closed, not half open.
    EXPECT_EQ(package.IsOpen(), c.opens);
  }
}

TEST_F(ResourcePackageTest, AKeyWithoutItsTerminatorIsReadOnlyToFifteenCharacters) {
  std::string bytes = OneEntry("abc", ResourcePackage::kStored, "k");
  // Sixteen key bytes with no 0 among them: the key is its first fifteen.
  for (size_t i = 0; i < 16; ++i) bytes[kKeyAt + i] = 'x';
  PutInt(&bytes, kKeyLengthAt, 15);
  ResourcePackage package;
  EXPECT_TRUE(OpenBytes(bytes, &package));
  int size = -1;
  EXPECT_EQ(package.GetDataFromName("entry.bin", &size), nullptr) << "names scrambled with another key";
  EXPECT_EQ(size, 0);
}

TEST_F(ResourcePackageTest, ShortOrMissingFilesAreNotPackages) {
  ResourcePackage package;
  EXPECT_FALSE(OpenBytes(OneEntry("abc", 0).substr(0, 100), &package));
  EXPECT_FALSE(OpenBytes("", &package));
  EXPECT_EQ(package.Open((root + "/none.pak").c_str()), 0);
  EXPECT_EQ(package.Open(nullptr), 0);
}

// ---- Entry sizes and methods -------------------------------------------------------

TEST_F(ResourcePackageTest, EntrySizesAreCheckedBeforeAnythingIsAllocated) {
  const std::string data = Binary(2000);
  const std::string stored = OneEntry(data, ResourcePackage::kStored);
  const std::string zlib = OneEntry(data, ResourcePackage::kZlib);
  const std::string scrambled = OneEntry(data, ResourcePackage::kScrambled, "key");
  // The single entry's compressed stream takes all bytes after its record, so this is the stream's
  // length.
  const int32_t zlib_stored = static_cast<int32_t>(zlib.size() - kRecordAt - ResourcePackage::kRecordSize);

  struct Case {
    const char* what;
    const std::string* base;
    size_t field;
    int32_t value;
    bool found;
  } cases[] = {
      {"stored as it is", &stored, kRestoredAt, 2000, true},
      {"stored: more stored bytes than restored gives the restored ones", &stored, kRestoredAt, 1500, true},
      {"stored: fewer stored bytes than restored", &stored, kRestoredAt, 2001, false},
      {"stored: restored far beyond the file", &stored, kRestoredAt, 0x7FFFFFFF, false},
      {"stored: a stored size past the end of the file", &stored, kStoredAt, 2001, false},
      {"stored: a huge stored size", &stored, kStoredAt, 0x7FFFFFF0, false},
      {"stored: a negative stored size", &stored, kStoredAt, -1, false},
      {"stored: a negative restored size", &stored, kRestoredAt, -1, false},
      {"zlib as written", &zlib, kRestoredAt, 2000, true},
      {"zlib: a restored size the stream does not fill", &zlib, kRestoredAt, 2100, false},
      {"zlib: a restored size the stream overflows", &zlib, kRestoredAt, 1900, false},
      {"zlib: a restored size beyond the sane limit", &zlib, kRestoredAt, ResourcePackage::kMaxEntryBytes + 1, false},
      {"zlib: more than zlib can shrink that stream to", &zlib, kRestoredAt, zlib_stored * 1100, false},
      {"scrambled as written", &scrambled, kRestoredAt, 2000, true},
      {"scrambled: fewer stored bytes than restored", &scrambled, kRestoredAt, 2001, false},
      {"an unknown method", &stored, kMethodAt, 3, false},
      {"a negative method", &stored, kMethodAt, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = *c.base;
    // Only the first (here the only) record is changed.
    PutInt(&bytes, kRecordAt + c.field, c.value);
    Lookup r = Find(bytes, "entry.bin");
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.found, c.found);
    if (c.found) {
      // For the stored case with restored size 1500, r.size is 1500 and the data must equal the
      // entry's first 1500 bytes.
      EXPECT_EQ(r.data, data.substr(0, static_cast<size_t>(r.size)));
    } else {
      EXPECT_EQ(r.size, 0);
    }
  }
}

TEST_F(ResourcePackageTest, ADamagedRecordBeforeTheWantedOneStopsTheWalk) {
  ResourcePackageWriter w;
  const std::string a = Binary(100, 1), b = Binary(100, 2);
  ASSERT_TRUE(w.AddEntry("a.png", reinterpret_cast<const uint8_t*>(a.data()), a.size(), ResourcePackage::kStored));
  ASSERT_TRUE(w.AddEntry("b.png", reinterpret_cast<const uint8_t*>(b.data()), b.size(), ResourcePackage::kStored));
  const std::string good = w.Bytes();
  ASSERT_EQ(Find(good, "b.png").data, b);

  // The first entry claims more stored bytes than the file has left: the walk must not
  // seek past the end and read its next "record" from nowhere.
  std::string bytes = good;
  // 1 << 20 stored bytes is far past the end of the file, so the walk cannot step over the first
  // entry to reach "b.png".
  PutInt(&bytes, kRecordAt + kStoredAt, 1 << 20);
  EXPECT_FALSE(Find(bytes, "b.png").found);
  // A folder attribute turns the first entry into a folder with no stored bytes: its
  // data is then read as the next record, whose sizes do not fit.
  bytes = good;
  // As a folder, the first entry's 100 data bytes are read as the next record, and that record's
  // sizes do not fit.
  PutInt(&bytes, kRecordAt + kAttributesAt, 0x10);
  EXPECT_FALSE(Find(bytes, "a.png").found);
  // One entry more in the header than the file holds records for.
  bytes = good + std::string(ResourcePackage::kRecordSize, '\0');
  PutInt(&bytes, kCountAt, 3);
  // One byte short of the third record. The file is still long enough for three records by size,
  // so Open accepts it and the walk has to stop at the short one.
  bytes.resize(bytes.size() - 1);
  Lookup r = Find(bytes, "c.png");
  EXPECT_TRUE(r.opened);
  EXPECT_FALSE(r.found);
}

TEST_F(ResourcePackageTest, AZlibStreamThatIsNotOneFailsTheLookup) {
  std::string bytes = OneEntry(Binary(2000), ResourcePackage::kZlib);
  bytes[kRecordAt + ResourcePackage::kRecordSize + 5] ^= 0x55;  // inside the deflate data
  Lookup r = Find(bytes, "entry.bin");
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.size, 0);
}

// ---- The name-key cipher -----------------------------------------------------------

TEST_F(ResourcePackageTest, DescramblingRefusesWhatItCannotUseAndUndoesScrambling) {
  // Every refusal below returns 0: a null or empty key, a length of 0 or past the key's three
  // characters, a size of 0, or a null buffer.
  uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(ResourcePackage::Descramble(buf, 8, nullptr, 3, false), 0);
  EXPECT_EQ(ResourcePackage::Descramble(buf, 8, "", 3, false), 0);
  EXPECT_EQ(ResourcePackage::Descramble(buf, 8, "abc", 0, false), 0);
  EXPECT_EQ(ResourcePackage::Descramble(buf, 8, "abc", 4, false), 0) << "past the key's text";
  EXPECT_EQ(ResourcePackage::Descramble(buf, 0, "abc", 3, false), 0);
  EXPECT_EQ(ResourcePackage::Descramble(nullptr, 8, "abc", 3, false), 0);
  const uint8_t same[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(buf, same, 8), 0) << "a refusal leaves the buffer as it was";

  std::string text = std::string("name.png\0tail", 13);
  std::string scrambled = text;
  // Returns 1 when it scrambles. The same call with the same key both scrambles and restores, so
  // applying it twice gives back the original bytes.
  ASSERT_EQ(ResourcePackage::Descramble(reinterpret_cast<uint8_t*>(scrambled.data()), 13, "key!", 4, false), 1);
  EXPECT_NE(scrambled, text);
  std::string by_length = scrambled, as_name = scrambled;
  ResourcePackage::Descramble(reinterpret_cast<uint8_t*>(by_length.data()), 13, "key!", 4, false);
  EXPECT_EQ(by_length, text);
  // In name mode it stops after restoring the 0 at index 8, so the first 9 bytes come back and the
  // last 4 stay scrambled.
  ResourcePackage::Descramble(reinterpret_cast<uint8_t*>(as_name.data()), 13, "key!", 4, true);
  EXPECT_EQ(as_name.substr(0, 9), text.substr(0, 9)) << "a name ends at its restored 0";
  EXPECT_EQ(as_name.substr(9), scrambled.substr(9)) << "and nothing after it is touched";
}

// ---- The writer --------------------------------------------------------------------

TEST_F(ResourcePackageTest, TheWriterRefusesWhatTheLookupCouldNotFind) {
  const uint8_t one = 1;
  ResourcePackageWriter w;
  ASSERT_TRUE(w.AddEntry("raw/Card.png", &one, 1));
  EXPECT_FALSE(w.AddEntry("raw/item/card.PNG", &one, 1)) << "same last component, other case";
  EXPECT_FALSE(w.AddFolder("CARD.png"));
  // A name takes at most 59 characters plus its 0, so 60 is refused.
  EXPECT_FALSE(w.AddEntry(std::string(60, 'n'), &one, 1)) << "no room for the name's 0";
  EXPECT_TRUE(w.AddEntry(std::string(59, 'n'), &one, 1));
  EXPECT_FALSE(w.AddEntry("x.png", &one, 1, ResourcePackage::kScrambled)) << "no key to scramble with";
  // 7 is not one of the three methods.
  EXPECT_FALSE(w.AddEntry("y.png", &one, 1, 7));
  EXPECT_FALSE(w.AddEntry("", &one, 1));
  // The count starts at the two entries already added, so the names run from "e2" to "e511" and
  // fill all kMaxEntries slots.
  for (int i = w.EntryCount(); i < ResourcePackage::kMaxEntries; ++i)
    ASSERT_TRUE(w.AddEntry("e" + std::to_string(i), &one, 1));
  EXPECT_FALSE(w.AddEntry("one-too-many", &one, 1));

  ResourcePackage package;
  ASSERT_TRUE(OpenBytes(w.Bytes(), &package));
  EXPECT_EQ(package.EntryCount(), ResourcePackage::kMaxEntries);
  int size = 0;
  // "E511" finds the last entry, "e511", because case is ignored. Finding it shows every one of
  // the 512 records can be walked.
  std::unique_ptr<uint8_t[]> last(package.GetDataFromName("E511", &size));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(size, 1);
}

TEST_F(ResourcePackageTest, OpenInFolderTakesOnlyAUsablePackage) {
  // OpenInFolder gives null both when the file is missing and when Open refuses it. It returns a
  // package only for a file that opens.
  EXPECT_EQ(ResourcePackage::OpenInFolder(root), nullptr) << "no package";
  ASSERT_TRUE(WriteFileAtomic(root + "/" + ResourcePackage::kFileName, "not a package"));
  EXPECT_EQ(ResourcePackage::OpenInFolder(root), nullptr) << "junk";
  ASSERT_TRUE(WriteFileAtomic(root + "/" + ResourcePackage::kFileName, OneEntry("abc", 0)));
  std::unique_ptr<ResourcePackage> package = ResourcePackage::OpenInFolder(root);
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(package->EntryCount(), 1);
}

}  // namespace
