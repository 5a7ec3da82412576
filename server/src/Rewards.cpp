/*
 * Holds the server's calendar and reward arithmetic, with no storage of its own: the clock and day
 * numbers shifted into the server's zone, date text formatting and checking, the login streak and
 * its calendar slot, the missions an account may be paid for, and the checking and upper-casing of
 * coupon codes. Every function reads only its arguments, the system clock or the shown tables.
 */
#include "Rewards.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "Store.h"
#include "Wire.h"

namespace tsrv {

// Day 1 to day 7 of the login calendar; the seventh day also brings rubies.
const Reward kDayBonusCalendar[kCalendarDays] = {
    {1000, 0}, {2000, 0}, {3000, 0}, {5000, 0}, {7000, 0}, {10000, 0}, {20000, 5},
};

int64_t ServerNow(int offset_days) {
  return static_cast<int64_t>(std::time(nullptr)) + static_cast<int64_t>(offset_days) * kSecondsPerDay;
}

int64_t ServerDay(int64_t t) {
  const int64_t local = t + kServerUtcOffsetSeconds;
  // Rounded down, also before 1970.
  return local >= 0 ? local / kSecondsPerDay : -((-local + kSecondsPerDay - 1) / kSecondsPerDay);
}

std::string ServerDate(int64_t t) {
  const time_t local = static_cast<time_t>(t + kServerUtcOffsetSeconds);
  std::tm tm{};
  // The shifted time is read as UTC, so the UTC fields are the server's local date.
  gmtime_r(&local, &tm);
  char text[40];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

bool IsDateText(const std::string& s) {
  int y = 0, m = 0, d = 0, used = 0;
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) != 3 || used != 10)
    return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  // The fields alone are turned into a time, so the normalised date can be compared with the one
  // that was read.
  const time_t t = timegm(&tm);  // normalises 2025-02-30 into March
  std::tm back{};
  gmtime_r(&t, &back);
  // Only a date that comes back unchanged is real; day 31 of April or month 13 come back as
  // another date.
  return back.tm_year == y - 1900 && back.tm_mon == m - 1 && back.tm_mday == d;
}

int NextLoginStreak(int64_t last_day, int streak, int64_t today) {
  // The same day, or an earlier one after the clock was moved back, gives 0: no bonus.
  if (last_day >= today) return 0;
  // A streak of 0 never continues, even from yesterday; it starts again at 1.
  if (last_day == today - 1 && streak > 0) return streak + 1;
  return 1;
}

// Streak 8 gives (8 - 1) % 7 = 0, day 1 again; streak 0 or below also maps to index 0.
int CalendarIndex(int streak) { return streak > 0 ? (streak - 1) % kCalendarDays : 0; }

std::vector<MissionDue> MissionsDue(const Account& a) {
  std::vector<MissionDue> due;
  for (int t = 0; t < static_cast<int>(std::size(kMissions)); ++t) {
    // Bit t of missions_paid marks mission t as paid already.
    if (a.missions_paid & (1u << t)) continue;
    if (MissionProgress(a, t) < kMissions[t].goal) continue;
    due.push_back(MissionDue{t, Reward{kMissions[t].reward_chips, kMissions[t].reward_rubies}});
  }
  return due;
}

std::optional<std::string> CouponCode(const char* field, size_t width) {
  const size_t n = strnlen(field, width);
  // strnlen stops at `width`, so a field without a NUL is still bounded; only lengths 6 and 12
  // pass.
  if (n != 6 && n != 12) return std::nullopt;
  std::string code(field, n);
  for (char& ch : code) {
    const unsigned char u = static_cast<unsigned char>(ch);
    // Bytes above 0x7F are refused before isalnum, so no locale can let them through.
    if (u > 0x7F || !std::isalnum(u)) return std::nullopt;
    ch = static_cast<char>(std::toupper(u));
  }
  return code;
}

}  // namespace tsrv
