// Loading the web view module: what a broken install gives, and the module the build made.
#include "web/WebViewModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// For the program folder /opt/x/games, the first place tried is beside the program. The second,
// once normalized, lies under the prefix /opt/x/lib/ and ends in tolvan/tolvan_webview.so.
TEST(WebViewModuleTest, LookedForBesideTheProgramThenInItsPrivateLibraryFolder) {
  const auto c = WebViewModule::Candidates("/opt/x/games");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], "/opt/x/games/tolvan_webview.so");
  // The private folder below the prefix's lib/: lib/ARCH/tolvan (the multiarch folder)
  // or lib/tolvan.
  const std::string installed = std::filesystem::path(c[1]).lexically_normal().string();
  EXPECT_EQ(installed.rfind("/opt/x/lib/", 0), 0u) << installed;
  const std::string tail = "/tolvan/tolvan_webview.so";
  ASSERT_GE(installed.size(), tail.size());
  EXPECT_EQ(installed.compare(installed.size() - tail.size(), tail.size(), tail), 0) << installed;
}

// Each failure must explain itself. A missing path gives the loader's message, a file that is not
// ELF gives an error naming the file, and libz.so.1, found through the loader's search path, lacks
// the module table.
TEST(WebViewModuleTest, AMissingOrForeignFileIsRefusedWithItsReason) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tolvan-webview-module-test";
  std::filesystem::create_directories(dir);
  const std::string not_elf = (dir / "tolvan_webview.so").string();
  std::ofstream(not_elf) << "not a shared object\n";
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {{(dir / "missing.so").string(), "cannot open shared object file"},
               {not_elf, "tolvan_webview.so"},
               // A real shared object without the module's table.
               {"libz.so.1", "not a web view module"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(WebViewModule::Load(c.path, &error), nullptr) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
  std::filesystem::remove_all(dir);
}

// Looks under TOLVAN_BUILD_DIR, or the current folder when that is unset. The test is skipped when
// no module was built, and a loaded module must report kTolvanWebViewApiVersion.
TEST(WebViewModuleTest, TheBuiltModuleGivesItsTableOfThisVersion) {
  const char* build = std::getenv("TOLVAN_BUILD_DIR");
  const std::string path = std::string(build ? build : ".") + "/" + WebViewModule::kFileName;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "this build has no web view module";
  std::string error;
  const TolvanWebViewApi* api = WebViewModule::Load(path, &error);
  ASSERT_NE(api, nullptr) << error;
  EXPECT_EQ(api->version, kTolvanWebViewApiVersion);
}

}  // namespace
