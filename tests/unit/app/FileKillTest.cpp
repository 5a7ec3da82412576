// A client killed while it writes its per-account files and its settings: a child
// process saves new versions of the tournament registrations and of a setting over and
// over, the test kills it with SIGKILL at a random moment, and then checks what a
// restarted client would find. The main file and its backup each parse as a whole
// version that was written (the old one or a newer one, never a mix nor an empty file),
// the other settings are kept, and once the restarted client saves again no temporary
// file is left. TOLVAN_KILL_ROUNDS sets the number of kills (10 by default; 50 by hand),
// TOLVAN_KILL_SEED the random moments.
#include <dirent.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TempFolders.h"
#include "app/CRegistry.h"
#include "app/GameSharedData.h"
#include "framework/Paths.h"

using testing_support::TempFolders;

namespace {

// Version v of the registrations: its length changes with v, so a file cut short or
// mixed from two versions never reads as a whole version.
std::vector<RegistrationRecord> Registrations(int v) {
  std::vector<RegistrationRecord> list;
  for (int i = 0; i < 1 + v % 40; ++i) list.push_back({v, i, 0, v * 7 + i, i % 5, 1700000000 + v});
  return list;
}

// Version v of the setting text.
std::string SettingText(int v) { return "v" + std::to_string(v) + ":" + std::string(50 + v % 300, 'a' + v % 26); }

bool ParseWhole(const std::string& path, Json::Value* out) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), out, &errors) && out->isObject();
}

// The version a registrations document holds, or -1 when it is not exactly one version.
int RegistrationsVersion(const Json::Value& doc) {
  const Json::Value& list = doc["tournament"];
  if (!list.isArray() || list.empty() || !list[0]["idx_tm"].isInt()) return -1;
  const int v = list[0]["idx_tm"].asInt();
  const std::vector<RegistrationRecord> want = Registrations(v);
  if (list.size() != want.size() || !doc["count"].isInt() || doc["count"].asUInt() != want.size()) return -1;
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& e = list[i];
    const RegistrationRecord& r = want[i];
    if (e["idx_tm"].asInt() != r.tournament_id || e["state"].asInt() != r.state || e["tm_type"].asInt() != r.type ||
        e["tm_state"].asInt() != r.tournament_state || e["tm_time"].asInt() != r.tournament_time)
      return -1;
  }
  return v;
}

// The version of the setting text, or -1.
int SettingVersion(const Json::Value& doc) {
  const Json::Value& text = doc["kill_text"];
  if (!text.isString()) return -1;
  const std::string s = text.asString();
  const int v = std::atoi(s.c_str() + 1);
  return s == SettingText(v) ? v : -1;
}

std::vector<std::string> TempFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.find(".tmp.") != std::string::npos) names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// What the client does between two kills: saves one version after another.
[[noreturn]] void WriteVersionsFrom(GameSharedData* data, int first) {
  for (int v = first; v < first + 1000000; ++v) {
    data->m_registrations = Registrations(v);
    data->SaveRegistrations();
    CRegistry::WriteString("kill_text", SettingText(v).c_str());
  }
  _exit(0);
}

TEST(FileKillTest, AKilledWriterLeavesTheOldOrTheNewFileAndNoTemporaryFiles) {
  TempFolders folders;
  const int rounds = EnvInt("TOLVAN_KILL_ROUNDS", 10);
  const unsigned seed = static_cast<unsigned>(EnvInt("TOLVAN_KILL_SEED", static_cast<int>(time(nullptr))));
  SCOPED_TRACE("TOLVAN_KILL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment_us(0, 20000);

  GameSharedData data;
  data.SetAccount(2, "kill_player");
  const std::string registrations = data.AccountFilePath("_tm.json");
  const std::string settings = CRegistry::FilePath();
  ASSERT_EQ(CRegistry::WriteInt("auto_login", 1), 1);
  // The version the files hold before the first child starts.
  int version = 1;
  data.m_registrations = Registrations(version);
  ASSERT_TRUE(data.SaveRegistrations());
  ASSERT_EQ(CRegistry::WriteString("kill_text", SettingText(version).c_str()), 1);

  int moved = 0;        // kills after which the files held a newer version
  int interrupted = 0;  // kills that stopped a write (its temporary file was left)
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round + 1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteVersionsFrom(&data, version + 1);
    std::this_thread::sleep_for(std::chrono::microseconds(moment_us(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // What a restarted client finds: every copy is one whole version, never an older one
    // than before the kill.
    Json::Value doc, backup, stored;
    ASSERT_TRUE(ParseWhole(registrations, &doc)) << "the registrations file is torn";
    ASSERT_TRUE(ParseWhole(registrations + ".bak", &backup)) << "the registrations backup is torn";
    ASSERT_TRUE(ParseWhole(settings, &stored)) << "the settings file is torn";
    const int main_v = RegistrationsVersion(doc), backup_v = RegistrationsVersion(backup);
    const int setting_v = SettingVersion(stored);
    ASSERT_GE(main_v, version);
    ASSERT_GE(backup_v, version);
    ASSERT_LE(backup_v, main_v);
    ASSERT_GE(setting_v, version);
    // The settings it did not write are kept.
    ASSERT_TRUE(stored["auto_login"].isInt());
    EXPECT_EQ(stored["auto_login"].asInt(), 1);
    GameSharedData restarted;
    restarted.SetAccount(2, "kill_player");
    ASSERT_TRUE(restarted.LoadRegistrations());
    ASSERT_EQ(restarted.m_registrations.size(), Registrations(main_v).size());

    // The restarted client saves the newest version it found; the temporary files the
    // killed writer left go with that save.
    if (main_v > version) ++moved;
    if (!TempFilesIn(folders.data).empty() || !TempFilesIn(folders.config).empty()) ++interrupted;
    version = std::max(main_v, setting_v);
    restarted.m_registrations = Registrations(version);
    ASSERT_TRUE(restarted.SaveRegistrations());
    ASSERT_EQ(CRegistry::WriteString("kill_text", SettingText(version).c_str()), 1);
    EXPECT_TRUE(TempFilesIn(folders.data).empty()) << TempFilesIn(folders.data)[0];
    EXPECT_TRUE(TempFilesIn(folders.config).empty()) << TempFilesIn(folders.config)[0];
  }
  // Not a check: where the kills fell.
  std::printf("%d kills: %d stopped a write, %d came after a new version; last version %d\n", rounds, interrupted,
              moved, version);
}

}  // namespace
