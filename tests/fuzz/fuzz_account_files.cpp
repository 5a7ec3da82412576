// Fuzz target: the per-account files (phone book, reports, tournament registrations) as
// the client reads them at login. The first byte chooses the file (low two bits: 0 phone
// book, 1 reports, 2 registrations, 3 all three hold the bytes) and whether the bytes
// are the main file or its backup behind a damaged main file (bit 2); the rest is the
// file. The reader must take any file without reading out of bounds, keep every text
// inside its field, keep only the entries it promises (fresh phones and reports), and
// what it read must come back unchanged from a save and a second load.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "app/GameSharedData.h"

namespace {

using fuzz_support::PrivateFolders;
using fuzz_support::Remove;
using fuzz_support::WriteRaw;

constexpr char kAccount[] = "fuzz_player";
constexpr int64_t kPhoneDays = 7 * 86400;
constexpr int64_t kReportDays = 86400;

enum Kind { kPhone = 0, kReport = 1, kTm = 2 };
const char* const kSuffix[] = {"_phone_book.json", "_report.json", "_tm.json"};

bool Load(GameSharedData* d, int kind) {
  switch (kind) {
    case kPhone: return d->LoadPhoneBook();
    case kReport: return d->LoadReports();
    default: return d->LoadRegistrations();
  }
}

bool Save(const GameSharedData* d, int kind) {
  switch (kind) {
    case kPhone: return d->SavePhoneBook();
    case kReport: return d->SaveReports();
    default: return d->SaveRegistrations();
  }
}

// True when an entry is so close to its expiry that a second load a moment later may
// rightly drop it: the round trip is not compared then.
bool NearExpiry(const GameSharedData& d, int kind) {
  const int64_t now = static_cast<int64_t>(time(nullptr));
  auto near = [now](int64_t t, int64_t window) { return t + window > now - 5 && t + window < now + 5; };
  if (kind == kPhone) {
    for (const PhoneRecord& r : d.m_phone_book)
      if (near(r.time, kPhoneDays)) return true;
  } else if (kind == kReport) {
    for (const ReportRecord& r : d.m_reports)
      if (near(r.time, kReportDays)) return true;
  }
  return false;
}

void CheckInvariants(const GameSharedData& d, int kind, int64_t loaded_at) {
  if (kind == kPhone) {
    for (const PhoneRecord& r : d.m_phone_book) {
      // The text is terminated inside its field, and only fresh entries are kept.
      if (!std::memchr(r.phone, 0, sizeof(r.phone))) __builtin_trap();
      if (int64_t{r.time} + kPhoneDays <= loaded_at - 1) __builtin_trap();
    }
  } else if (kind == kReport) {
    for (const ReportRecord& r : d.m_reports) {
      if (!std::memchr(r.user, 0, sizeof(r.user))) __builtin_trap();
      if (int64_t{r.time} + kReportDays <= loaded_at - 1) __builtin_trap();
    }
  }
}

bool SameLists(const GameSharedData& a, const GameSharedData& b, int kind) {
  if (kind == kPhone) {
    if (a.m_phone_book.size() != b.m_phone_book.size()) return false;
    for (size_t i = 0; i < a.m_phone_book.size(); ++i)
      if (std::memcmp(&a.m_phone_book[i], &b.m_phone_book[i], sizeof(PhoneRecord)) != 0) return false;
    return true;
  }
  if (kind == kReport) {
    if (a.m_reports.size() != b.m_reports.size()) return false;
    for (size_t i = 0; i < a.m_reports.size(); ++i)
      if (std::memcmp(&a.m_reports[i], &b.m_reports[i], sizeof(ReportRecord)) != 0) return false;
    return true;
  }
  if (a.m_registrations.size() != b.m_registrations.size()) return false;
  for (size_t i = 0; i < a.m_registrations.size(); ++i)
    if (std::memcmp(&a.m_registrations[i], &b.m_registrations[i], sizeof(RegistrationRecord)) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrivateFolders("account_files");
  if (size < 1) return 0;
  const int selector = data[0];
  const bool as_backup = selector & 4;
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;

  GameSharedData first;
  first.SetAccount(2, kAccount);
  std::vector<int> kinds;
  if ((selector & 3) == 3)
    kinds = {kPhone, kReport, kTm};
  else
    kinds = {selector & 3};
  for (int kind : kinds) {
    const std::string path = first.AccountFilePath(kSuffix[kind]);
    if (path.empty()) __builtin_trap();
    if (as_backup) {
      WriteRaw(path, "{\"cut", 5);
      WriteRaw(path + ".bak", file, file_size);
    } else {
      WriteRaw(path, file, file_size);
      Remove(path + ".bak");
    }
    const int64_t loaded_at = static_cast<int64_t>(time(nullptr));
    const bool loaded = Load(&first, kind);
    CheckInvariants(first, kind, loaded_at);
    if (!loaded) continue;

    // Round trip: what was read is saved, and a second client reads the same back.
    if (!Save(&first, kind)) __builtin_trap();
    GameSharedData second;
    second.SetAccount(2, kAccount);
    if (!Load(&second, kind)) __builtin_trap();
    if (!NearExpiry(first, kind) && !SameLists(first, second, kind)) __builtin_trap();
  }
  return 0;
}
