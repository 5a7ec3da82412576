// tolvan_pack: writes a resource package from an art folder.
//
//   tolvan_pack [--key KEY | --key=KEY] [--scramble | --stored] OUTPUT FOLDER
//
// Every file under FOLDER becomes an entry named by its file name (the program looks
// entries up by the last component of a path, so two files of one name in different
// subfolders are refused), every subfolder a folder entry. Entries are zlib streams
// when that makes them smaller and stored as they are otherwise; --stored keeps every
// entry as it is, --scramble scrambles every entry with the key. --key KEY (at most 15
// characters) scrambles the entry names; without it (or with an empty KEY) names are
// plain.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/Paths.h"
#include "framework/ResourcePackage.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tolvan_pack [--key KEY | --key=KEY] [--scramble | --stored] OUTPUT FOLDER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string key;
  int method = ResourcePackageWriter::kBest;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--key" && i + 1 < argc) {
      key = argv[++i];
    } else if (arg.rfind("--key=", 0) == 0) {
      key = arg.substr(6);
    } else if (arg == "--scramble") {
      method = ResourcePackage::kScrambled;
    } else if (arg == "--stored") {
      method = ResourcePackage::kStored;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return Usage();
  const std::string& output = paths[0];
  const fs::path folder = paths[1];
  if (key.size() > static_cast<size_t>(ResourcePackage::kMaxKeyLength)) {
    std::fprintf(stderr, "tolvan_pack: the key holds at most %d characters\n", ResourcePackage::kMaxKeyLength);
    return 2;
  }
  if (method == ResourcePackage::kScrambled && key.empty()) {
    std::fprintf(stderr, "tolvan_pack: --scramble needs a --key\n");
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "tolvan_pack: %s is not a folder\n", folder.c_str());
    return 1;
  }

  // Sorted, so that the same folder always gives the same package.
  std::vector<fs::directory_entry> items;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    items.push_back(*it);
  if (ec) {
    std::fprintf(stderr, "tolvan_pack: cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(items.begin(), items.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });

  ResourcePackageWriter writer(key);
  size_t restored = 0;
  for (const fs::directory_entry& item : items) {
    const std::string name = item.path().filename().string();
    bool ok = true;
    if (item.is_directory(ec)) {
      ok = writer.AddFolder(name);
    } else if (item.is_regular_file(ec)) {
      std::string bytes;
      if (!ReadWholeFile(item.path().string(), &bytes)) {
        std::fprintf(stderr, "tolvan_pack: cannot read %s\n", item.path().c_str());
        return 1;
      }
      ok = writer.AddEntry(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), method);
      restored += bytes.size();
    }
    if (!ok) {
      std::fprintf(stderr, "tolvan_pack: %s: %s\n", item.path().c_str(), writer.Error().c_str());
      return 1;
    }
  }
  const std::string package = writer.Bytes();
  // Written whole or not at all; readable by everyone like the rest of the art.
  bool written = WriteFileAtomic(output, package);
  if (written) {
    fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    written = !ec;
  }
  if (!written) {
    std::fprintf(stderr, "tolvan_pack: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("tolvan_pack: %s: %d entries, %zu bytes from %zu%s\n", output.c_str(), writer.EntryCount(),
              package.size(), restored, key.empty() ? "" : ", names scrambled");
  return 0;
}
