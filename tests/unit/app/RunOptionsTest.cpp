// The program's command line: what each argument list does, bad ones included, and how
// the options of a run reach the shared data without being saved.
#include "app/RunOptions.h"

#include "TolvanVersion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CRegistry.h"
#include "app/GameSharedData.h"
#include "app/LanguageMessages.h"
#include "net/messages/VXType_user_info.h"
#include "TempFolders.h"

namespace {

using testing_support::TempFolders;
using Action = CommandLine::Action;
using Window = RunOptions::Window;

// Sets or clears one environment variable for a scope, then puts it back.
class ScopedEnv {
 public:
  // The old value is read before anything changes, so the destructor can put it back; a null value
  // unsets the variable instead of setting it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // A variable that existed before gets its old text back, and one that did not is unset again, so
  // no case's locale leaks into the next one or into later tests.
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; every use below passes a string
  // literal.
  const char* name_;
  std::string old_;
  // Kept apart from old_, because old_ alone cannot tell an unset variable from one set to an
  // empty text.
  bool had_ = false;
};

// A resolver that knows two names and never asks the network.
bool FakeResolve(const std::string& host, std::string* dotted) {
  // The comma expression stores the dotted address and then returns true; any other name returns
  // false, which the parser reports as "cannot find an IPv4 address", as the nowhere.invalid case
  // expects.
  if (host == "localhost") return *dotted = "127.0.0.1", true;
  if (host == "game.example") return *dotted = "10.1.2.3", true;
  return false;
}

// A program name is placed first, as main would receive it, so the parser sees the listed
// arguments from index 1; the c_str pointers stay valid because args outlives the call.
CommandLine Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"tolvan"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), FakeResolve);
}

// The defaults after action describe a run with no options (empty host, port 0, language -1,
// default window, no debug), so a row only spells out the fields it changes.
struct Case {
  std::vector<std::string> args;
  Action action;
  std::string host = "";
  int port = 0;
  int language = -1;
  Window window = Window::kDefault;
  bool debug = false;
  // This is a piece of the message, not the whole of it; it is matched with find.
  std::string error_has = "";
  std::string web = "";
};

TEST(RunOptionsTest, ArgumentListsAndWhatTheyDo) {
  const int th = kLanguageEditionThai, ko = kLanguageEditionKorean;
  const std::vector<Case> cases = {
      {{}, Action::kRun},
      {{"--help"}, Action::kHelp},
      {{"-h"}, Action::kHelp},
      {{"--version"}, Action::kVersion},
      {{"-V"}, Action::kVersion},
      // Help wins wherever it stands, even after a bad argument.
      {{"--nonsense", "--help"}, Action::kHelp},
      {{"--fullscreen", "--version"}, Action::kVersion},
      {{"--server", "127.0.0.1:10088"}, Action::kRun, "127.0.0.1", 10088},
      {{"--server=192.168.0.20:1"}, Action::kRun, "192.168.0.20", 1},
      {{"-s", "localhost:65535"}, Action::kRun, "127.0.0.1", 65535},
      {{"--server", "game.example:7000"}, Action::kRun, "10.1.2.3", 7000},
      {{"--windowed"}, Action::kRun, "", 0, -1, Window::kWindowed},
      {{"-f"}, Action::kRun, "", 0, -1, Window::kFullscreen},
      // The last of the two window options counts.
      {{"--fullscreen", "--windowed"}, Action::kRun, "", 0, -1, Window::kWindowed},
      {{"--lang", "ko"}, Action::kRun, "", 0, ko},
      {{"--lang=th"}, Action::kRun, "", 0, th},
      {{"-l", "th", "--debug", "--fullscreen", "--server", "10.0.0.1:99"}, Action::kRun, "10.0.0.1", 99, th,
       Window::kFullscreen, true},
      {{"--web", "http://127.0.0.1:18080"}, Action::kRun, "", 0, -1, Window::kDefault, false, "",
       "http://127.0.0.1:18080"},
      {{"--web=https://pages.example/base//"}, Action::kRun, "", 0, -1, Window::kDefault, false, "",
       "https://pages.example/base"},
      // Errors: each names what is wrong.
      {{"--bogus"}, Action::kError, "", 0, -1, Window::kDefault, false, "unknown option '--bogus'"},
      {{"-x"}, Action::kError, "", 0, -1, Window::kDefault, false, "unknown option '-x'"},
      {{"play"}, Action::kError, "", 0, -1, Window::kDefault, false, "unexpected argument 'play'"},
      {{"--", "play"}, Action::kError, "", 0, -1, Window::kDefault, false, "unexpected argument 'play'"},
      {{"--server"}, Action::kError, "", 0, -1, Window::kDefault, false, "needs HOST:PORT"},
      {{"--server", "127.0.0.1"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not HOST:PORT"},
      {{"--server", "127.0.0.1:0"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not HOST:PORT"},
      {{"--server", "127.0.0.1:65536"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not HOST:PORT"},
      {{"--server", "127.0.0.1:80a"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not HOST:PORT"},
      {{"--server", ":10088"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not HOST:PORT"},
      {{"--server", "127.0.0.1:-5"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not HOST:PORT"},
      {{"--server", "nowhere.invalid:10088"}, Action::kError, "", 0, -1, Window::kDefault, false,
       "cannot find an IPv4 address for 'nowhere.invalid'"},
      {{"--web"}, Action::kError, "", 0, -1, Window::kDefault, false, "needs a URL"},
      {{"--web", "ftp://host"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not an http://"},
      {{"--web", "127.0.0.1:10080"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not an http://"},
      {{"--web", "http://"}, Action::kError, "", 0, -1, Window::kDefault, false, "is not an http://"},
      {{"--web", "http://a b"}, Action::kError, "", 0, -1, Window::kDefault, false, "cannot hold"},
      {{"--web", "http://" + std::string(300, 'h')}, Action::kError, "", 0, -1, Window::kDefault, false,
       "is too long"},
      {{"--lang"}, Action::kError, "", 0, -1, Window::kDefault, false, "needs th or ko"},
      {{"--lang", "en"}, Action::kError, "", 0, -1, Window::kDefault, false, "unknown language 'en'"},
      {{"--fullscreen=yes"}, Action::kError, "", 0, -1, Window::kDefault, false, "takes no value"},
      {{"--debug=1"}, Action::kError, "", 0, -1, Window::kDefault, false, "takes no value"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE("tolvan " + shown);
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.action, c.action);
    if (c.action == Action::kError) {
      EXPECT_NE(line.error.find(c.error_has), std::string::npos) << line.error;
      // The error must be a single line, so it can be printed as one message.
      EXPECT_EQ(line.error.find('\n'), std::string::npos) << "the error is one line";
      // Error cases stop here, because their options are not compared.
      continue;
    }
    EXPECT_TRUE(line.error.empty());
    // Help and version only need the right action and no error; only a run has options worth
    // checking.
    if (c.action != Action::kRun) continue;
    EXPECT_EQ(line.options.master_host, c.host);
    EXPECT_EQ(line.options.master_port, c.port);
    EXPECT_EQ(line.options.language, c.language);
    EXPECT_EQ(line.options.window, c.window);
    EXPECT_EQ(line.options.debug, c.debug);
    EXPECT_EQ(line.options.web_base, c.web);
  }
}

TEST(RunOptionsTest, UsageNamesEveryOptionAndVersionIsTheBuildsVersion) {
  const std::string usage = UsageText();
  for (const char* option : {"--server HOST:PORT", "--web URL", "--windowed", "--fullscreen", "--lang th|ko", "--debug",
                             "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  // Usage must end in a newline, so it can be printed as it is.
  EXPECT_EQ(usage.back(), '\n');
  // The version line comes from the build's TOLVAN_VERSION_TEXT macro, so the test follows
  // whatever version is built.
  EXPECT_EQ(VersionText(), std::string("tolvan ") + TOLVAN_VERSION_TEXT + "\n");
}

// The command line's master and language win for the run; the stored settings stay as
// they were, and a master address that arrives during the run (the banner document) is
// stored for the next run without replacing this run's.
class RunOptionsSharedDataTest : public ::testing::Test {
 protected:
  // The run options and the shared-data singleton are process-wide; resetting both keeps one
  // test's command line from reaching the next test's Load.
  void TearDown() override {
    SetCurrentRunOptions(RunOptions{});
    GameSharedData::DestroyInstance();
  }
  TempFolders folders_;
};

TEST_F(RunOptionsSharedDataTest, CommandLineMasterAndLanguageWinForTheRunAndAreNotSaved) {
  // The stored values are written first, so that Load has something for the command line to win
  // over.
  CRegistry::WriteString("master_address", "10.9.8.7");
  CRegistry::WriteInt("master_port", 4000);
  CRegistry::WriteString("language", "th");

  RunOptions run;
  run.master_host = "127.0.0.1";
  run.master_port = 12345;
  run.language = kLanguageEditionKorean;
  // This must come before Load, because Load is where the run options replace the stored master
  // and language.
  SetCurrentRunOptions(run);
  GameSharedData* data = GameSharedData::Instance();
  data->Load();
  EXPECT_STREQ(data->m_master_server.Host(), "127.0.0.1");
  EXPECT_EQ(data->m_master_server.Port(), 12345);
  EXPECT_EQ(data->GetUser32(kUserLanguage), kLanguageEditionKorean);

  data->SetMasterAddress("10.1.1.1", 5000);
  EXPECT_STREQ(data->m_master_server.Host(), "127.0.0.1") << "this run keeps the command line's master";
  char stored[100] = {};
  ASSERT_TRUE(CRegistry::ReadString("master_address", stored, sizeof(stored)));
  EXPECT_STREQ(stored, "10.1.1.1") << "the new address is kept for the next run";
  int32_t port = 0;
  ASSERT_TRUE(CRegistry::ReadInt("master_port", &port));
  EXPECT_EQ(port, 5000);
  char language[8] = {};
  ASSERT_TRUE(CRegistry::ReadString("language", language, sizeof(language)));
  EXPECT_STREQ(language, "th") << "--lang is not saved";

  // Without the command line, the stored choices are back.
  SetCurrentRunOptions(RunOptions{});
  data->Load();
  EXPECT_STREQ(data->m_master_server.Host(), "10.1.1.1");
  EXPECT_EQ(data->m_master_server.Port(), 5000);
  EXPECT_EQ(data->GetUser32(kUserLanguage), kLanguageEditionThai);
}

// --web moves the pages for the run only; the stored "web_base" comes back without it.
TEST_F(RunOptionsSharedDataTest, CommandLineWebBaseWinsForTheRunAndIsNotSaved) {
  CRegistry::WriteString("web_base", "http://10.0.0.5:8080");
  RunOptions run;
  run.web_base = "http://127.0.0.1:18080";
  SetCurrentRunOptions(run);
  GameSharedData* data = GameSharedData::Instance();
  data->Load();
  EXPECT_STREQ(data->m_web_base, "http://127.0.0.1:18080");
  char stored[100] = {};
  ASSERT_TRUE(CRegistry::ReadString("web_base", stored, sizeof(stored)));
  // Storage still holds the old base, so --web was never written back.
  EXPECT_STREQ(stored, "http://10.0.0.5:8080");

  SetCurrentRunOptions(RunOptions{});
  data->Load();
  // Once the options are cleared, the stored base returns on the next Load.
  EXPECT_STREQ(data->m_web_base, "http://10.0.0.5:8080");
}

TEST_F(RunOptionsSharedDataTest, StoredLanguageWinsOverTheLocaleAndAnUnknownOneIsIgnored) {
  struct {
    const char* stored;
    const char* lang_env;
    int edition;
  } cases[] = {
      {"ko", "th_TH.UTF-8", kLanguageEditionKorean},
      {"th", "ko_KR.UTF-8", kLanguageEditionThai},
      {"xx", "ko_KR.UTF-8", kLanguageEditionKorean},
      {nullptr, "ko_KR.UTF-8", kLanguageEditionKorean},
      {nullptr, "th_TH.UTF-8", kLanguageEditionThai},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " / " + c.lang_env);
    // The settings file is deleted on every pass, so a case with no stored language does not see
    // the previous case's value.
    std::remove(CRegistry::FilePath().c_str());
    if (c.stored) CRegistry::WriteString("language", c.stored);
    // LC_ALL and LC_MESSAGES are cleared so that LANG alone decides the locale; all three are
    // restored when this pass ends.
    ScopedEnv lc_all("LC_ALL", nullptr), lc_messages("LC_MESSAGES", nullptr), lang("LANG", c.lang_env);
    GameSharedData* data = GameSharedData::Instance();
    // The same singleton is loaded again on every pass; TearDown destroys it only once the whole
    // test is over.
    data->Load();
    // In the "xx" row, the unknown stored language is ignored and the ko_KR locale gives Korean.
    EXPECT_EQ(data->GetUser32(kUserLanguage), c.edition);
  }
}

}  // namespace
