// Where the program finds its data: next to it (the build folder) or in the prefix it
// is installed in.
#include <gtest/gtest.h>

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "framework/Paths.h"

namespace {

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

class FindResourceDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tolvan_paths_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { nftw(root.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }
  void Make(const std::string& rel) { ASSERT_TRUE(EnsureDir(root + "/" + rel)); }
  std::string root;
};

TEST_F(FindResourceDirTest, NextToTheProgramThenTheInstalledPrefixThenTheProgramFolder) {
  EXPECT_STREQ(kInstalledDataFromBin, "../share/tolvan");
  // An installed prefix: bin/ holds the program, share/tolvan/ the data.
  Make("prefix/bin");
  EXPECT_EQ(FindResourceDir(root + "/prefix/bin"), root + "/prefix/bin") << "nothing anywhere";
  Make("prefix/share/tolvan/raw");
  EXPECT_EQ(FindResourceDir(root + "/prefix/bin"), root + "/prefix/share/tolvan")
      << "the prefix's data, named without the ..";
  // Data next to the program wins (the build folder, or a copy with raw/ beside it).
  Make("prefix/bin/raw");
  EXPECT_EQ(FindResourceDir(root + "/prefix/bin"), root + "/prefix/bin");
  // A share/tolvan without raw/ is not taken for the data.
  Make("other/bin");
  Make("other/share/tolvan/snd");
  EXPECT_EQ(FindResourceDir(root + "/other/bin"), root + "/other/bin");
}

TEST_F(FindResourceDirTest, ThePackageFileStandsForTheArtFolder) {
  // An install that ships the art as one package has no raw/ folder.
  Make("prefix/bin");
  Make("prefix/share/tolvan/snd");
  ASSERT_TRUE(WriteFileAtomic(root + "/prefix/share/tolvan/raw.pak", "package"));
  EXPECT_EQ(FindResourceDir(root + "/prefix/bin"), root + "/prefix/share/tolvan");
  ASSERT_TRUE(WriteFileAtomic(root + "/prefix/bin/raw.pak", "package"));
  EXPECT_EQ(FindResourceDir(root + "/prefix/bin"), root + "/prefix/bin");
  // A folder of that name is not a package.
  Make("other/bin/raw.pak");
  EXPECT_EQ(FindResourceDir(root + "/other/bin"), root + "/other/bin");
  Make("other/share/tolvan/raw.pak");
  EXPECT_EQ(FindResourceDir(root + "/other/bin"), root + "/other/bin");
}

}  // namespace

// A writer killed between creating its temporary file and renaming it leaves that file;
// the next successful write of the same path removes those of processes that are gone,
// in the current and the older naming, and nothing else.
TEST_F(FindResourceDirTest, AWriteRemovesTheTemporaryFilesOfKilledWriters) {
  // A process id that is surely gone: a child that has exited and been waited for.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string self = std::to_string(getpid());
  const std::string path = root + "/settings.json";
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"settings.json.tmp." + dead + ".0", true},
      {"settings.json.tmp." + dead, true},                 // the older naming
      {"settings.json.tmp." + self + ".7", false},         // this process may be writing it
      {"settings.json.tmp.1.3", false},                    // a live process's
      {"settings.json.bak.tmp." + dead + ".0", false},     // another file's
      {"settings.json.tmp." + dead + ".x", false},         // not a temporary file name
      {"settings.json.tmp.", false},
      {"other.json.tmp." + dead + ".0", false},
  };
  for (const Case& c : cases) ASSERT_TRUE(WriteFileAtomic(root + "/" + c.name, "left"));
  ASSERT_TRUE(WriteFileAtomic(path, "{}"));
  for (const Case& c : cases) {
    struct stat st {};
    EXPECT_EQ(stat((root + "/" + c.name).c_str(), &st) != 0, c.removed) << c.name;
  }
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  EXPECT_EQ(text, "{}");
}
