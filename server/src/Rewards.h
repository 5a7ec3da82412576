#pragma once
// The reward rules the server judges: the server's calendar (its clock and time zone), the
// seven-day login calendar, which play missions an account has completed, and the form of
// a coupon code. Pure functions; the store pays, the handlers answer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsrv {

struct Account;

// A grant of chips and rubies.
struct Reward {
  int64_t chips = 0;
  int32_t rubies = 0;
};

// The server's time zone: UTC+7 all year (Bangkok, no daylight saving). A server day runs
// from 00:00 to 24:00 there.
constexpr int64_t kServerUtcOffsetSeconds = 7 * 3600;
constexpr int64_t kSecondsPerDay = 86400;

// The server's clock in calendar seconds: the system clock moved by `offset_days` whole
// days (the --clock-offset-days test option).
int64_t ServerNow(int offset_days);
// The number of the server day holding calendar second `t` (day 0 began on 1970-01-01
// 00:00 server time).
int64_t ServerDay(int64_t t);
// The server date of calendar second `t` as "YYYY-MM-DD".
std::string ServerDate(int64_t t);
// True for a "YYYY-MM-DD" text of a real date.
bool IsDateText(const std::string& s);

// The login calendar: the reward of each of its seven days (index 0 is day 1).
constexpr int kCalendarDays = 7;
extern const Reward kDayBonusCalendar[kCalendarDays];
// The login streak after a login on `today`, given the day of the last claim (-1 when
// none) and the streak then: it goes on from yesterday and starts again at 1 after a
// missed day. 0 when `today` gives no bonus (claimed already that day, or a day before
// the last claim, as when the clock is moved back).
int NextLoginStreak(int64_t last_day, int streak, int64_t today);
// The calendar day (0 to 6) of a streak: day 1 to 7, then day 1 again.
int CalendarIndex(int streak);

// A play mission that is due: its type and reward.
struct MissionDue {
  int type = 0;
  Reward reward;
};
// The missions `a` has completed (progress at its goal) and not been paid for yet.
std::vector<MissionDue> MissionsDue(const Account& a);

// Coupon codes: 6 or 12 letters and digits, taken without regard to case.
// The code of a 16-byte request field (up to its first NUL), upper-cased; nothing when it
// cannot be a code.
std::optional<std::string> CouponCode(const char* field, size_t width);

// The outcome of a coupon request, as the reply's error code carries it.
enum CouponResult : int32_t {
  kCouponOk = 1,
  kCouponInvalid = -1,     // no such coupon (or not a code)
  kCouponUsed = -2,        // this account used it already
  kCouponOutOfDates = -3,  // before its first day or after its last
  kCouponUsedUp = -4,      // its use limit is reached
  kCouponNotStored = -5,   // the database refused the change
};

}  // namespace tsrv
