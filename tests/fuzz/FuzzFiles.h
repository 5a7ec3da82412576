#pragma once
// Support for the targets that fuzz the files the client reads: a private settings and
// data folder (never the user's home), quiet logging, and raw writes of the bytes under
// test as a file.
#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/Log.h"
#include "framework/Paths.h"

namespace fuzz_support {

struct FuzzFolders {
  std::string root, config, data;
};

inline int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Called once per process: points TOLVAN_CONFIG_DIR and TOLVAN_DATA_DIR at a fresh
// temporary folder and turns logging off (a damaged file logs a warning per input).
// The folder is in memory (/dev/shm) where there is one: the writers flush every file
// to disk, which on a disk would make each input cost tens of milliseconds.
inline const FuzzFolders& PrivateFolders(const char* name) {
  static FuzzFolders* folders = [name] {
    auto* f = new FuzzFolders;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/tolvan_fuzz_" + name + "_XXXXXX";
    f->root = mkdtemp(tmpl.data()) ? tmpl : std::string("/tmp");
    f->config = f->root + "/config";
    f->data = f->root + "/data";
    setenv("TOLVAN_CONFIG_DIR", f->config.c_str(), 1);
    setenv("TOLVAN_DATA_DIR", f->data.c_str(), 1);
    EnsureDir(f->config);
    EnsureDir(f->data);
    // The folder goes when the run ends normally (a corpus replay, a timed run); a
    // crashing input leaves it for a look.
    if (f->root != "/tmp")
      std::atexit([] { nftw(PrivateFolders("").root.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS); });
    LogConfig cfg;
    cfg.sinks = 0;
    LogConfigure(cfg);
    return f;
  }();
  return *folders;
}

// The bytes as the whole file at `path` (a plain write: the readers must take any file).
inline void WriteRaw(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) __builtin_trap();
  if (size && std::fwrite(data, 1, size, f) != size) __builtin_trap();
  std::fclose(f);
}

inline void Remove(const std::string& path) { unlink(path.c_str()); }

// Removes every file of a folder (not its sub-folders): each input starts from the same
// empty folder, whatever the one before left there.
inline void ClearFolder(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (e->d_type == DT_REG) unlink((dir + "/" + e->d_name).c_str());
  }
  closedir(d);
}

}  // namespace fuzz_support
