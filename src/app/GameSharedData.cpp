/*
 * Holds the client's shared account and settings state: a fixed-size account block read and
 * written by offset, settings mirrored to the registry (CRegistry), three friend lists, tournament
 * registrations, and a phone book and reports kept as per-account JSON files. Load starts from
 * ResetDefaults, then lays the stored settings, the stored master address and this run's
 * command-line options over it, in that order. Setters change the field and write the registry at
 * once. Per-account file paths come from the account id in the block, so that id must be set
 * before any of those files loads or saves; an empty id gives an empty path, and the load or save
 * returns false.
 */
#include "app/GameSharedData.h"

#include <json/json.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include "app/CRegistry.h"
#include "app/GameHooks.h"
#include "app/GameLogic.h"
#include "app/LanguageMessages.h"
#include "app/RunOptions.h"
#include "framework/Clock.h"
#include "framework/Log.h"
#include "framework/Paths.h"
#include "framework/StringUtil.h"
#include "net/messages/VXItemRules.h"

namespace {
constexpr int64_t kSevenDaysSeconds = 604800;
constexpr int64_t kOneDaySeconds = 86400;
constexpr uint32_t kFriendListInterval = 60000;

int64_t NowSeconds() { return static_cast<int64_t>(time(nullptr)); }

// A 30-byte name field built from a text, for exact comparison with stored fields.
std::array<char, 30> NameField(const char* text) {
  // The array starts zeroed, so the comparisons, which cover all 30 bytes, also cover the padding
  // after the text.
  std::array<char, 30> f{};
  CopyFixedText(f.data(), f.size(), text);
  return f;
}

int32_t IntMember(const Json::Value& obj, const char* key, int32_t fallback) {
  if (!obj.isObject() || !obj.isMember(key)) return fallback;
  const Json::Value& v = obj[key];
  return v.isInt() ? v.asInt() : fallback;
}

// The array under `key` of a loaded document, or null when it is not one.
const Json::Value* ArrayMember(const Json::Value& doc, const char* key) {
  if (!doc.isObject() || !doc.isMember(key) || !doc[key].isArray()) return nullptr;
  return &doc[key];
}

// A per-account list file: {"<list>": [{...}, ...]}, every entry an object. `each` takes
// the entries in order; `owner` names the caller in the log line of a file without the
// list. False when the file is missing, unreadable or has no list.
bool LoadJsonList(const std::string& path, const char* list_name, const char* owner,
                  const std::function<void(const Json::Value& entry)>& each) {
  // An empty path or an unreadable document returns false without a log line, while a document
  // lacking the list is logged. Entries that are not objects are skipped. An empty list still
  // returns true.
  Json::Value doc;
  if (path.empty() || !LoadJsonDocument(path, &doc)) return false;
  const Json::Value* list = ArrayMember(doc, list_name);
  if (!list) {
    Log(LOG_WARNING, "[WARNING]: GameSharedData::%s| %s has no %s list", owner, path.c_str(), list_name);
    return false;
  }
  for (const Json::Value& e : *list)
    if (e.isObject()) each(e);
  return true;
}

// Writes `records` in that form, each made an object by `entry`; with `with_count` the
// list's length stands beside it as "count" (for the reader's benefit only).
template <class Record, class Entry>
bool SaveJsonList(const std::string& path, const char* list_name, const std::vector<Record>& records, Entry entry,
                  bool with_count = false) {
  // Without a path nothing is written. The document is always an object holding the array, plus
  // "count" when asked.
  if (path.empty()) return false;
  Json::Value doc(Json::objectValue);
  if (with_count) doc["count"] = static_cast<Json::Int>(records.size());
  Json::Value& list = doc[list_name] = Json::Value(Json::arrayValue);
  for (const Record& r : records) {
    Json::Value e(Json::objectValue);
    entry(r, e);
    list.append(e);
  }
  return SaveJsonDocument(path, doc);
}

// A list of texts with the calendar time each was added, kept for `window` seconds:
// entries {"<key>": text, "time": t}. The phone book and the reports are stored this
// way. `add` takes each entry still inside its window.
bool LoadTimedTexts(const std::string& path, const char* list_name, const char* key, int64_t window,
                    const char* owner, const std::function<void(const char* text, int32_t time)>& add) {
  // One `now` serves all entries. An entry stays while t + window > now: with a seven-day window
  // (604800), t = now − 604800 is dropped and t = now − 604799 is kept. A missing "time" reads as
  // 0, and such an entry is dropped. An entry whose text is not a string is skipped.
  const int64_t now = NowSeconds();
  return LoadJsonList(path, list_name, owner, [&](const Json::Value& e) {
    if (!e.isMember(key) || !e[key].isString()) return;
    const int32_t t = IntMember(e, "time", 0);
    if (t + window > now) add(e[key].asCString(), t);
  });
}

// Writes records with a fixed text field `text` and a `time` in the same form.
template <class Record, size_t N>
bool SaveTimedTexts(const std::string& path, const char* list_name, const char* key,
                    const std::vector<Record>& records, char (Record::*text)[N]) {
  return SaveJsonList(path, list_name, records, [key, text](const Record& r, Json::Value& e) {
    // The fixed field is read up to its N bytes, so text without a terminator is cut at N.
    e[key] = ReadFixedText(r.*text, N);
    e["time"] = r.time;
  });
}
}  // namespace

// ---------------------------------------------------------------- FriendRecord

std::string FriendRecord::AccountId() const { return ReadFixedText(reinterpret_cast<const char*>(raw + 28), 30); }
// The account id takes 30 bytes from offset 28 and the nickname 50 bytes from offset 58. The
// friend-list searches below compare at the same offset 28, so these layouts must change together.
std::string FriendRecord::Nickname() const { return ReadFixedText(reinterpret_cast<const char*>(raw + 58), 50); }
void FriendRecord::SetAccountId(const char* text) { CopyFixedText(reinterpret_cast<char*>(raw + 28), 30, text); }
void FriendRecord::SetNickname(const char* text) { CopyFixedText(reinterpret_cast<char*>(raw + 58), 50, text); }

// ---------------------------------------------------------------- life cycle

GameSharedData::GameSharedData() { ResetDefaults(); }

// Ends with ResetDefaults, which reads the registry and the run options again.
GameSharedData::~GameSharedData() {
  for (auto& list : m_friends) list.clear();
  m_friend_list_time = 0;
  m_request_list_time = 0;
  m_registrations.clear();
  m_reports.clear();
  m_phone_book.clear();
  for (auto& b : m_list_a.buffers) b.clear();
  for (auto& b : m_list_b.buffers) b.clear();
  ResetDefaults();
}

// Channels below m_bonus_count get their bonus record; the rest get no data. Card prices are read
// first, then items from m_block_556, then the chip packs.
void GameSharedData::ReadCatalogue(const uint8_t* packs, size_t packs_len) {
  for (int channel = 0; channel < VXShopCatalogue::kChannels; ++channel) {
    if (channel < m_bonus_count)
      m_catalogue.ReadCardPrices(channel, m_bonus_records[channel], sizeof(m_bonus_records[channel]));
    else
      m_catalogue.ReadCardPrices(channel, nullptr, 0);
  }
  m_catalogue.ReadItems(m_block_556, sizeof(m_block_556));
  m_catalogue.ReadChipPacks(packs, packs_len);
}

// The master is copied before it is cleared and put back at the end, so a reset keeps the same
// server.
void GameSharedData::ResetDefaults() {
  // The master server address is configuration, not account data: a logout must reach
  // the same server again. Only an unset address takes the default.
  const ServerInfo master = m_master_server;
  m_sound_bg_on = 0;
  std::memset(m_user_info, 0, sizeof(m_user_info));
  m_service_server.Clear();
  m_master_server.Clear();
  std::memset(m_web_base, 0, sizeof(m_web_base));
  // "web_base" moves every page, banner and picture address (the local server's web
  // side by default); only an http or https address is taken.
  char web_base[sizeof(m_web_base)] = {};
  static_assert(sizeof(m_web_base) == kMaxWebBase, "the command line checks --web against this size");
  // The command line's --web wins for the run and is not saved.
  const std::string& run_web = CurrentRunOptions().web_base;
  const bool custom = CRegistry::ReadString("web_base", web_base, sizeof(web_base)) &&
                      (std::strncmp(web_base, "http://", 7) == 0 || std::strncmp(web_base, "https://", 8) == 0);
  CopyFixedText(m_web_base, sizeof(m_web_base),
                !run_web.empty() ? run_web.c_str() : custom ? web_base : kDefaultWebBase);
  std::memset(m_item_slots, 0, sizeof(m_item_slots));
  std::memset(m_block_556, 0, sizeof(m_block_556));
  std::memset(m_block_52, 0, sizeof(m_block_52));
  m_catalogue.Clear();
  std::memset(m_bonus_records, 0, sizeof(m_bonus_records));
  m_bonus_count = 0;
  m_day_bonus_pending = DayBonusReward();
  SetUser32(kUserMarker, 126);
  SetUser32(kUserPendingLogin, 0);
  SetUser32(kUserLanguage, 0);
  m_auto_login = 0;
  m_sound_on = 0;
  m_vibrator_on = 0;
  m_room_table = 0;
  m_room_bg = 0;
  m_sound_index = 0;
  m_table_index = 0;
  m_table_color_index = 0;
  m_account_loaded = 0;
  m_new_account = 0;
  m_unread_mail_at_login = 0;
  // A notice count belongs to the account that received it: the next one to log in
  // must not see it in the lobby's popup.
  m_notice_count = 0;
  m_notice_parts[0] = m_notice_parts[1] = 0;
  m_auto_open = 1;
  m_emotion_index = 0;
  m_login_kind = 0;
  m_update_state = -1;
  // A non-empty saved host restores both host and port. The constructor's first call finds an
  // empty host and gets the default address.
  char host[ServerInfo::kHostSize];
  master.CopyHost(host);
  if (host[0]) {
    m_master_server.SetHost(host);
    m_master_server.SetPort(master.Port());
  } else {
    SetDefaultMasterAddress();
  }
}

void GameSharedData::SetDefaultMasterAddress() {
  m_master_server.SetHost(kDefaultMasterHost);
  m_master_server.SetPort(kDefaultMasterPort);
}

int GameSharedData::Load() {
  // ResetDefaults keeps the master already in memory; the default set next replaces it, so the
  // address seen after Load is the stored one or the default, never a leftover.
  ResetDefaults();
  SetDefaultMasterAddress();  // the stored address, read below, replaces it
  struct NumericSetting {
    const char* name;
    int32_t* field;
    int32_t fallback;
  } numeric[] = {
      {"sound_bg_on", &m_sound_bg_on, 1},   {"auto_login", &m_auto_login, 0},
      {"sound_on", &m_sound_on, 1},         {"vibrator_on", &m_vibrator_on, 1},
      {"room_table", &m_room_table, 0},     {"room_bg", &m_room_bg, 0},
      {"auto_open", &m_auto_open, 1},       {"sound_index", &m_sound_index, 0},
      {"emotion_index", &m_emotion_index, 0}, {"table_index", &m_table_index, 0},
      {"table_color_index", &m_table_color_index, 0}, {"quick_start", &m_quick_start, 1},
  };
  // v starts at the fallback before ReadInt, and whatever v holds afterwards goes into the field.
  for (const NumericSetting& s : numeric) {
    int32_t v = s.fallback;
    CRegistry::ReadInt(s.name, &v);
    *s.field = v;
  }

  char address[100] = {};
  int32_t port = kDefaultMasterPort;
  CRegistry::ReadInt("master_port", &port);
  if (CRegistry::ReadString("master_address", address, sizeof(address))) {
    size_t n = std::strlen(address);
    // Only a text of 7 to 16 characters is taken; any other length keeps the default. The port is
    // applied only with an accepted address and only when positive.
    if (n >= 7 && n <= 16) {
      m_master_server.SetHost(address);
      if (port > 0) m_master_server.SetPort(port);
    }
  }

  // The type starts at 1 before the registry is read; the id is copied only when the registry has
  // one.
  int32_t account_type = 1;
  CRegistry::ReadInt("account_type", &account_type);
  SetUser32(kUserAccountType, account_type);
  char account_id[30] = {};
  if (CRegistry::ReadString("account_id", account_id, sizeof(account_id))) {
    CopyFixedText(reinterpret_cast<char*>(m_user_info + kUserAccountId), 30, account_id);
  }

  // The master of this run's command line wins over the stored one; it is not saved.
  const RunOptions& run = CurrentRunOptions();
  // The run's port is taken as given, without the positive check used for the stored one.
  if (!run.master_host.empty()) {
    m_master_server.SetHost(run.master_host.c_str());
    m_master_server.SetPort(run.master_port);
  }

  // The language: the command line's, else the settings' "language" ("th" or "ko"), else
  // the system's locale.
  int edition = run.language;
  char language[8] = {};
  // A negative edition means none chosen yet. A stored name that LanguageEditionNamed does not
  // turn into a non-negative edition falls through to the system locale.
  if (edition < 0 && CRegistry::ReadString("language", language, sizeof(language)))
    edition = LanguageEditionNamed(language);
  if (edition < 0) edition = ChooseLanguageEdition();
  SetUser32(kUserLanguage, edition);
  InitLanguageMessages(edition);
  return 1;
}

int GameSharedData::SetLanguage(int edition) {
  const char* name = LanguageEditionName(edition);
  // An edition without a name changes nothing and returns 0. Otherwise the edition is stored, its
  // name saved, and the messages reloaded.
  if (!name) return 0;
  SetUser32(kUserLanguage, edition);
  CRegistry::WriteString("language", name);
  InitLanguageMessages(edition);
  Log(LOG_TRACE, "GameSharedData::SetLanguage| %s", name);
  return 1;
}

// ---------------------------------------------------------------- account block

int32_t GameSharedData::GetUser32(size_t off) const {
  // Reads past the block give 0 and writes past it are ignored, e.g. off = kUserInfoSize − 2.
  // memcpy copies from any offset without an alignment requirement.
  if (off + 4 > kUserInfoSize) return 0;
  int32_t v;
  std::memcpy(&v, m_user_info + off, 4);
  return v;
}

void GameSharedData::SetUser32(size_t off, int32_t v) {
  if (off + 4 <= kUserInfoSize) std::memcpy(m_user_info + off, &v, 4);
}

int64_t GameSharedData::GetUser64(size_t off) const {
  if (off + 8 > kUserInfoSize) return 0;
  int64_t v;
  std::memcpy(&v, m_user_info + off, 8);
  return v;
}

void GameSharedData::SetUser64(size_t off, int64_t v) {
  if (off + 8 <= kUserInfoSize) std::memcpy(m_user_info + off, &v, 8);
}

int32_t GameSharedData::InventoryCount(int index) const {
  // Inventory slot i is the 32-bit value at kUserInventory + 4·i. An index out of range reads 0.
  if (index < 0 || static_cast<size_t>(index) >= kInventoryCounts) return 0;
  return GetUser32(kUserInventory + 4 * static_cast<size_t>(index));
}

// ---------------------------------------------------------------- setters

void GameSharedData::SetAutoLogin(int32_t on) {
  m_auto_login = on;
  CRegistry::WriteInt("auto_login", on);
}

void GameSharedData::SetSoundBgOn(int32_t on) {
  m_sound_bg_on = on;
  // Without a GameLogic instance the sound hook is not called, but the value is still stored and
  // saved.
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().sound->OnMusicSwitch(on != 0);
  CRegistry::WriteInt("sound_bg_on", on);
}

void GameSharedData::SetVibratorOn(int32_t on) {
  m_vibrator_on = on;
  CRegistry::WriteInt("vibrator_on", on);
}

void GameSharedData::SetSoundOn(int32_t on) {
  m_sound_on = on;
  if (GameLogic* logic = GameLogic::InstanceIfAny()) logic->Hooks().sound->OnEffectsSwitch(on != 0);
  CRegistry::WriteInt("sound_on", on);
}

void GameSharedData::SetEmotionIndex(int32_t index) {
  m_emotion_index = index;
  CRegistry::WriteInt("emotion_index", index);
}

void GameSharedData::SetTableIndex(int32_t index) {
  m_table_index = index;
  CRegistry::WriteInt("table_index", index);
}

void GameSharedData::SetTableColorIndex(int32_t index) {
  m_table_color_index = index;
  CRegistry::WriteInt("table_color_index", index);
}

void GameSharedData::SetAccount(int32_t type, const char* account_id) {
  SetUser32(kUserAccountType, type);
  // The registry gets the id as held in the 30-byte field of the block.
  CopyFixedText(reinterpret_cast<char*>(m_user_info + kUserAccountId), 30, account_id);
  CRegistry::WriteInt("account_type", type);
  CRegistry::WriteString("account_id", AccountId());
}

void GameSharedData::SetMasterAddress(const char* host, int32_t port) {
  // A null host or one shorter than 7 characters is ignored. The saved host goes through
  // ServerInfo first, so it is saved in the form ServerInfo holds.
  if (!host || std::strlen(host) < 7) return;
  ServerInfo stored;
  stored.SetHost(host);
  CRegistry::WriteString("master_address", stored.Host());
  CRegistry::WriteInt("master_port", port);
  // A master named on the command line stays this run's; the new address is kept for
  // the next run.
  if (!CurrentRunOptions().master_host.empty()) return;
  m_master_server.SetHost(host);
  m_master_server.SetPort(port);
}

void GameSharedData::CheckEmotionIndex() {
  // Only an index from 1 to kEmotionSets − 1 that is not owned resets to 0. An out-of-range index
  // stays as it is. The index is saved in every case.
  if (m_emotion_index >= 1 && m_emotion_index < kEmotionSets && !EmotionSetOwned(m_user_info, m_emotion_index))
    m_emotion_index = 0;
  SetEmotionIndex(m_emotion_index);
}

void GameSharedData::CheckEmotionSelection() {
  // Any index out of range or not owned, index 0 included, resets to 0, and only a reset writes
  // the registry.
  if (m_emotion_index < 0 || m_emotion_index >= kEmotionSets || !EmotionSetOwned(m_user_info, m_emotion_index))
    SetEmotionIndex(0);
}

std::string GameSharedData::OwnAccountId() const { return ReadFixedText(AccountId(), 30); }

// ---------------------------------------------------------------- friend lists

std::vector<FriendRecord>& GameSharedData::FriendList(int kind) { return m_friends[(kind >= 0 && kind < 3) ? kind : 0]; }

void GameSharedData::ReplaceFriendList(int kind, const std::vector<FriendRecord>& records) {
  // Records are copied in. Replacing list 0 also drops, from list 2, each entry whose account id
  // appears in the new list.
  if (kind < 0 || kind > 2) return;
  m_friends[kind] = records;
  if (kind == 0)
    for (const FriendRecord& r : records) ForgetSentRequests(r.AccountId().c_str());
}

void GameSharedData::ForgetSentRequests(const char* account_id) {
  const auto name = NameField(account_id);
  auto& sent = m_friends[2];
  // Every entry of list 2 with that account id is removed, not just the first.
  sent.erase(std::remove_if(sent.begin(), sent.end(),
                            [&](const FriendRecord& r) { return std::memcmp(r.raw + 28, name.data(), name.size()) == 0; }),
             sent.end());
}

// No check for an existing entry: adding the same id twice leaves two records. The time is stamped
// with the current second.
void GameSharedData::AddFriend(int kind, const char* account_id, const char* nickname, int32_t value) {
  if (kind < 0 || kind > 2) return;
  FriendRecord r;
  r.SetValue(value);
  r.SetTime(static_cast<int32_t>(NowSeconds()));
  r.SetAccountId(account_id);
  r.SetNickname(nickname);
  m_friends[kind].push_back(r);
  if (kind == 0) ForgetSentRequests(account_id);
}

FriendRecord* GameSharedData::FindFriend(int kind, const char* account_id) {
  if (kind < 0 || kind > 2) return nullptr;
  const auto name = NameField(account_id);
  for (FriendRecord& r : m_friends[kind]) {
    // The pointer points into the vector, so a later add or removal on that list can invalidate
    // it.
    if (std::memcmp(r.raw + 28, name.data(), name.size()) == 0) return &r;
  }
  return nullptr;
}

bool GameSharedData::RemoveFriend(int kind, const char* account_id) {
  if (kind < 0 || kind > 2) return false;
  const auto name = NameField(account_id);
  auto& list = m_friends[kind];
  // Only the first matching record is removed.
  auto it = std::find_if(list.begin(), list.end(), [&](const FriendRecord& r) {
    return std::memcmp(r.raw + 28, name.data(), name.size()) == 0;
  });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// ---------------------------------------------------------------- registrations

void GameSharedData::AddRegistration(const RegistrationRecord& r) { m_registrations.push_back(r); }

RegistrationRecord* GameSharedData::FindRegistration(int32_t tournament_id) {
  for (RegistrationRecord& r : m_registrations) {
    // The first record with that id is returned; RemoveRegistration likewise erases only the
    // first.
    if (r.tournament_id == tournament_id) return &r;
  }
  return nullptr;
}

bool GameSharedData::RemoveRegistration(int32_t tournament_id) {
  auto it = std::find_if(m_registrations.begin(), m_registrations.end(),
                         [&](const RegistrationRecord& r) { return r.tournament_id == tournament_id; });
  if (it == m_registrations.end()) return false;
  m_registrations.erase(it);
  return true;
}

int GameSharedData::RemoveRegistrationsBelow(int32_t lowest) {
  const size_t before = m_registrations.size();
  // Returns the count removed. Ids {3, 5, 9} with lowest 5 remove 3 and return 1.
  m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(),
                                       [&](const RegistrationRecord& r) { return r.tournament_id < lowest; }),
                        m_registrations.end());
  return static_cast<int>(before - m_registrations.size());
}

// ---------------------------------------------------------------- phone book and reports

void GameSharedData::AddPhone(const char* phone, int32_t time_s, bool save) {
  PhoneRecord r;
  CopyFixedText(r.phone, sizeof(r.phone), phone);
  // A time of 0 means now. The loaders pass the file's time and save = false, so loading does not
  // rewrite the file.
  r.time = time_s ? time_s : static_cast<int32_t>(NowSeconds());
  m_phone_book.push_back(r);
  if (save) SavePhoneBook();
}

void GameSharedData::AddReport(const char* user, int32_t time_s, bool save) {
  ReportRecord r;
  CopyFixedText(r.user, sizeof(r.user), user);
  r.time = time_s ? time_s : static_cast<int32_t>(NowSeconds());
  m_reports.push_back(r);
  if (save) SaveReports();
}

bool GameSharedData::PhoneCounts(const char* phone) const {
  PhoneRecord probe;
  CopyFixedText(probe.phone, sizeof(probe.phone), phone);
  const int64_t now = NowSeconds();
  for (const PhoneRecord& r : m_phone_book) {
    // A match counts only while it is less than seven days old. One added exactly 604800 s ago
    // gives r.time + 604800 == now, so it no longer counts.
    if (std::memcmp(r.phone, probe.phone, sizeof(r.phone)) == 0 && r.time + kSevenDaysSeconds > now) return true;
  }
  return false;
}

bool GameSharedData::ReportCounts(const char* user) const {
  ReportRecord probe;
  CopyFixedText(probe.user, sizeof(probe.user), user);
  const int64_t now = NowSeconds();
  // Seven days here, although LoadReports keeps a report for one day only.
  for (const ReportRecord& r : m_reports) {
    if (std::memcmp(r.user, probe.user, sizeof(r.user)) == 0 && r.time + kSevenDaysSeconds > now) return true;
  }
  return false;
}

// ---------------------------------------------------------------- per-account files

std::string GameSharedData::SafeFileName(const char* account_id) {
  // A null id reads zero bytes and gives an empty name.
  return SanitizeFileName(ReadFixedText(account_id ? account_id : "", account_id ? 30 : 0));
}

std::string GameSharedData::AccountFilePath(const char* suffix) const {
  const std::string name = SafeFileName(AccountId());
  // An empty name gives an empty path; the JSON helpers then return false without touching any
  // file.
  if (name.empty()) return std::string();
  return DataDir() + "/" + name + suffix;
}

bool GameSharedData::LoadPhoneBook() {
  // The list is emptied first, so a failed load leaves it empty rather than stale.
  m_phone_book.clear();
  return LoadTimedTexts(AccountFilePath("_phone_book.json"), "phone_book", "phone", kSevenDaysSeconds,
                        "LoadPhoneBook", [this](const char* phone, int32_t t) { AddPhone(phone, t, false); });
}

bool GameSharedData::SavePhoneBook() const {
  return SaveTimedTexts(AccountFilePath("_phone_book.json"), "phone_book", "phone", m_phone_book,
                        &PhoneRecord::phone);
}

bool GameSharedData::LoadReports() {
  m_reports.clear();
  return LoadTimedTexts(AccountFilePath("_report.json"), "report", "user", kOneDaySeconds, "LoadReports",
                        [this](const char* user, int32_t t) { AddReport(user, t, false); });
}

bool GameSharedData::SaveReports() const {
  return SaveTimedTexts(AccountFilePath("_report.json"), "report", "user", m_reports, &ReportRecord::user);
}

bool GameSharedData::LoadRegistrations() {
  m_registrations.clear();
  // Each missing or non-integer member becomes 0. Registrations are appended as read, so file
  // order is kept.
  return LoadJsonList(AccountFilePath("_tm.json"), "tournament", "LoadRegistrations", [this](const Json::Value& e) {
    RegistrationRecord r;
    r.tournament_id = IntMember(e, "idx_tm", 0);
    r.state = IntMember(e, "state", 0);
    r.type = IntMember(e, "tm_type", 0);
    r.tournament_state = IntMember(e, "tm_state", 0);
    r.tournament_time = IntMember(e, "tm_time", 0);
    m_registrations.push_back(r);
  });
}

bool GameSharedData::SaveRegistrations() const {
  // The registrations file is the one list written with "count".
  return SaveJsonList(
      AccountFilePath("_tm.json"), "tournament", m_registrations,
      [](const RegistrationRecord& r, Json::Value& e) {
        e["idx_tm"] = r.tournament_id;
        e["state"] = r.state;
        e["tm_type"] = r.type;
        e["tm_state"] = r.tournament_state;
        e["tm_time"] = r.tournament_time;
      },
      true);
}

// ---------------------------------------------------------------- service requests

Packet GameSharedData::BuildServiceStateRequest() const {
  Packet p(VX_PROTOCOL_SERVICE_STATE);
  // Each service request begins with the 30-byte account id field from the block and the user
  // number.
  p.WriteBytes(m_user_info + kUserAccountId, 30);
  p.WriteInt32(UserNumber());
  return p;
}

Packet GameSharedData::BuildRegistrationsRequest() const {
  Packet p(VX_PROTOCOL_TOURNAMENT_REGISTRATIONS);
  p.WriteBytes(m_user_info + kUserAccountId, 30);
  p.WriteInt32(UserNumber());
  p.WriteInt32(0);
  return p;
}

Packet GameSharedData::BuildFriendListRequest(int kind) const {
  Packet p(VX_PROTOCOL_FRIEND_LIST);
  p.WriteBytes(m_user_info + kUserAccountId, 30);
  p.WriteInt32(UserNumber());
  // Kind 1 sends 1 and any other kind sends 0.
  p.WriteInt32(kind == 1 ? 1 : 0);
  p.WriteInt32(0);
  return p;
}

void GameSharedData::RequestServiceState(IExchangeHooks* exchanges) {
  // With no exchange hooks nothing is posted.
  if (exchanges) exchanges->PostToServiceServer(BuildServiceStateRequest());
}

void GameSharedData::RequestRegistrations(IExchangeHooks* exchanges) {
  if (exchanges) exchanges->PostToServiceServer(BuildRegistrationsRequest());
}

int GameSharedData::RequestFriendList(int kind, IExchangeHooks* exchanges) {
  // Kinds other than 0 and 1 return 0. Each kind has its own stamp, and 0 means never asked.
  if (kind != 0 && kind != 1) return 0;
  uint32_t& stamp = kind == 0 ? m_friend_list_time : m_request_list_time;
  const uint32_t now = GetTickMs();
  // Unsigned subtraction keeps this right across a tick wrap. With stamp 1000, now 50000 gives
  // 49000 ≤ 60000 and returns 0; now 61001 gives 60001 and posts.
  if (stamp != 0 && now - stamp <= kFriendListInterval) return 0;
  // The stamp moves and 1 is returned even when no hooks are given and nothing is posted.
  stamp = now;
  if (exchanges) exchanges->PostToServiceServer(BuildFriendListRequest(kind));
  return 1;
}

// ---------------------------------------------------------------- missions

namespace {

constexpr size_t kMissionRecordSize = 20;     // period, 0, goal, two rewards
constexpr size_t kMissionProgressAt = 468;    // per type: progress, start time

bool SameLocalDay(int64_t a, int64_t b) {
  const time_t ta = static_cast<time_t>(a), tb = static_cast<time_t>(b);
  struct tm la {}, lb {};
  // A failed conversion counts as a different day.
  if (!localtime_r(&ta, &la) || !localtime_r(&tb, &lb)) return false;
  return la.tm_year == lb.tm_year && la.tm_mon == lb.tm_mon && la.tm_mday == lb.tm_mday;
}

}  // namespace

GameSharedData::MissionState GameSharedData::Mission(int type, int64_t now) const {
  MissionState m;
  if (type < 0 || type >= kMissionCount) return m;
  // An out-of-range type returns a default MissionState. The record is read from m_item_slots;
  // progress and start time come from the account block, 8 bytes per type.
  const uint8_t* rec = m_item_slots + kMissionRecordSize * static_cast<size_t>(type);
  std::memcpy(&m.period, rec, 4);
  std::memcpy(&m.goal, rec + 8, 4);
  std::memcpy(m.rewards, rec + 12, 8);
  int32_t progress = GetUser32(kMissionProgressAt + 8 * static_cast<size_t>(type));
  const int64_t start = GetUser32(kMissionProgressAt + 8 * static_cast<size_t>(type) + 4);
  // Period 0 never expires, and 86400 means the same local calendar day. Any other period holds
  // while now − start ≤ period. Period 3600, start 1000, now 4700 gives 3700 > 3600, so progress
  // resets to 0.
  bool valid = m.period == 0;
  if (m.period == 86400) valid = SameLocalDay(start, now);
  else if (m.period != 0) valid = now <= start || now - start <= m.period;
  if (!valid || progress < 0) progress = 0;
  if (m.goal < 0) m.goal = 0;
  // Progress is kept within 0 to goal, and a negative goal counts as 0.
  m.progress = progress < m.goal ? progress : m.goal;
  return m;
}

// ---------------------------------------------------------------- day bonus

int64_t GameSharedData::ShownChips() const {
  const int64_t chips = Chips();
  // A pending day bonus is subtracted so it does not show early. Chips 1000 with 300 pending show
  // 700; with 1200 pending, 0. A negative pending amount is ignored.
  const int64_t pending = m_day_bonus_pending.chips > 0 ? m_day_bonus_pending.chips : 0;
  return chips > pending ? chips - pending : 0;
}

int32_t GameSharedData::ShownRubies() const {
  const int32_t rubies = Rubies();
  // Rubies follow the same rule as chips: never below 0.
  const int32_t pending = m_day_bonus_pending.rubies > 0 ? m_day_bonus_pending.rubies : 0;
  return rubies > pending ? rubies - pending : 0;
}
