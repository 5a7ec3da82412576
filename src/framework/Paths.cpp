#include "framework/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "framework/ResourcePackage.h"

namespace {
std::mutex g_paths_mutex;
std::string g_program_dir;

std::string FromEnv(const char* override_var, const char* xdg_var, const char* home_suffix) {
  if (const char* v = std::getenv(override_var); v && *v) return v;
  if (const char* v = std::getenv(xdg_var); v && *v) return std::string(v) + "/tolvan";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + home_suffix + "/tolvan";
}
}  // namespace

std::string ConfigDir() { return FromEnv("TOLVAN_CONFIG_DIR", "XDG_CONFIG_HOME", "/.config"); }
std::string DataDir() { return FromEnv("TOLVAN_DATA_DIR", "XDG_DATA_HOME", "/.local/share"); }
std::string StateDir() { return FromEnv("TOLVAN_STATE_DIR", "XDG_STATE_HOME", "/.local/state"); }

std::string ExecutableDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string p(buf);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

#ifndef TOLVAN_DATA_FROM_BIN
#define TOLVAN_DATA_FROM_BIN "../share/tolvan"
#endif
const char* const kInstalledDataFromBin = TOLVAN_DATA_FROM_BIN;

namespace {
bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
// The art is either the raw/ folder or the one package file that replaces it.
bool HoldsArt(const std::string& dir) {
  return IsDir(dir + "/raw") || IsFile(dir + "/" + ResourcePackage::kFileName);
}
}  // namespace

std::string FindResourceDir(const std::string& exe_dir) {
  if (HoldsArt(exe_dir)) return exe_dir;
  const std::string installed = exe_dir + "/" + kInstalledDataFromBin;
  if (HoldsArt(installed)) {
    // Without the "..": the log and the page addresses name a plain folder.
    char resolved[4096];
    if (realpath(installed.c_str(), resolved)) return resolved;
    return installed;
  }
  return exe_dir;
}

std::string ProgramDir() {
  std::lock_guard<std::mutex> lock(g_paths_mutex);
  return g_program_dir.empty() ? std::string(".") : g_program_dir;
}

void SetProgramDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_paths_mutex);
  g_program_dir = dir;
}

bool EnsureDir(const std::string& dir) {
  if (dir.empty()) return false;
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    cur = dir.substr(0, pos);
    if (cur.empty()) continue;
    if (mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
std::atomic<unsigned> g_temp_serial{0};

// The process id in a temporary file name "<base>.tmp.<pid>.<serial>" (or the older
// "<base>.tmp.<pid>"), or -1 when
// `name` is not one of `base`'s temporary files.
long TempFileOwner(const std::string& name, const std::string& base) {
  const std::string prefix = base + ".tmp.";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  size_t i = prefix.size();
  long pid = 0;
  size_t digits = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 10; ++i, ++digits)
    pid = pid * 10 + (name[i] - '0');
  if (digits == 0) return -1;
  // Older versions named it "<base>.tmp.<pid>", with no serial.
  if (i == name.size()) return pid;
  if (name[i] != '.') return -1;
  size_t serial_digits = 0;
  for (++i; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) ++serial_digits;
  if (serial_digits == 0 || i != name.size()) return -1;
  return pid;
}

// Removes the temporary files of `base` in `folder` that a process killed while writing
// left behind (their process no longer exists), so that crashes never pile them up.
// A live writer's file, this process's included, is left alone.
void RemoveStaleTempFiles(const std::string& folder, const std::string& base) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const long self = static_cast<long>(getpid());
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    const long pid = TempFileOwner(name, base);
    if (pid <= 0 || pid == self) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
}
}  // namespace

std::string TempFilePrefix(const std::string& path) { return path + ".tmp."; }

bool WriteFileAtomic(const std::string& path, const std::string& data) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && !EnsureDir(path.substr(0, slash))) return false;
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // One name per process and write: two threads saving the same file never share one.
  const std::string tmp =
      TempFilePrefix(path) + std::to_string(getpid()) + "." + std::to_string(g_temp_serial.fetch_add(1));
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* p = data.data();
  size_t left = data.size();
  bool ok = true;
  while (left > 0) {
    ssize_t w = write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  RemoveStaleTempFiles(folder, base);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (ok && out) *out = std::move(data);
  return ok;
}

bool ReadFileHead(const std::string& path, size_t max_bytes, std::string* out, bool* whole) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data(max_bytes + 1, '\0');
  // One byte more than asked tells whether the file goes on.
  const size_t n = std::fread(&data[0], 1, data.size(), f);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return false;
  if (whole) *whole = n <= max_bytes;
  data.resize(std::min(n, max_bytes));
  if (out) *out = std::move(data);
  return true;
}

std::string SanitizeFileName(std::string name) {
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  // No "..", and no leading dot: the name stays one plain file inside the folder.
  for (size_t pos = name.find(".."); pos != std::string::npos; pos = name.find("..")) name.replace(pos, 2, "__");
  if (!name.empty() && name[0] == '.') name[0] = '_';
  return name;
}
