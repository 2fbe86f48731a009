/*
 * Fills a timestamp from the system clocks and prints timestamps, working out the calendar with
 * integer arithmetic. Both text forms split the seconds into a day count and a second of the day,
 * rounding down so that instants before 1970 come out right, and pass the days to CivilFromDays.
 * Text shifts by the stored offset first, while UtcText ignores zone and fraction. Now subtracts
 * the start reading, so its monotonic values compare only within one run.
 */
#include "model/timestamp.hpp"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quillbook {
namespace {

// The monotonic clock's reading when the program started.
const std::int64_t kProgramStart = [] {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}();

struct Civil {
  std::int64_t year;
  int month, day;
};

// Proleptic Gregorian date of a day count since 1970-01-01 (H. Hinnant's algorithm).
Civil CivilFromDays(std::int64_t z) {
  // Counts from 0000-03-01, so that the leap day ends the year. Day 0 becomes 719468: era 4, day
  // 135080 in it, year 369 of the era, day 306 of that year, which gives 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next civil one.
  return {yoe + era * 400 + (m <= 2), m, d};
}

// Rounds towards minus infinity where `/` truncates: -1 by 86400 gives -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void AppendOffset(std::string& out, std::int32_t offset) {
  const char sign = offset < 0 ? '-' : '+';
  // Widened first, since the lowest 32-bit value has no positive counterpart. An offset of 19800
  // gives 330 minutes, printed as +0530; leftover seconds are dropped.
  const std::int64_t minutes = std::abs(static_cast<std::int64_t>(offset)) / 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%02lld%02lld", sign, static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  out += buf;
}

}  // namespace

Timestamp Timestamp::Now() {
  timespec real{}, mono{};
  clock_gettime(CLOCK_REALTIME, &real);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  tm local{};
  const time_t secs = real.tv_sec;
  localtime_r(&secs, &local);
  Timestamp t;
  t.seconds = real.tv_sec;
  t.nanos = static_cast<std::int32_t>(real.tv_nsec);
  t.offset = static_cast<std::int32_t>(local.tm_gmtoff);
  t.zone = local.tm_zone ? local.tm_zone : "";
  t.monotonic = static_cast<std::int64_t>(mono.tv_sec) * 1'000'000'000 + mono.tv_nsec - kProgramStart;
  return t;
}

std::string Timestamp::Text() const {
  // Days and second of the day are shifted by the offset separately, so that no
  // instant near the ends of the 64-bit range overflows.
  std::int64_t days = FloorDiv(seconds, 86400);
  std::int64_t rest = seconds % 86400;
  if (rest < 0) rest += 86400;
  rest += offset;
  // The shift can leave the day on either side: 82800 + 7200 = 90000 carries one day and leaves
  // 3600.
  const std::int64_t carry = FloorDiv(rest, 86400);
  days += carry;
  rest -= carry * 86400;
  const Civil c = CivilFromDays(days);
  char buf[96];
  // Four digits at least; a year before year 1 gets its sign in front of the padding.
  std::snprintf(buf, sizeof buf, "%s%04lld-%02d-%02d %02d:%02d:%02d", c.year < 0 ? "-" : "",
                static_cast<long long>(c.year < 0 ? -c.year : c.year), c.month, c.day, static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  std::string out = buf;
  if (nanos != 0) {
    std::snprintf(buf, sizeof buf, ".%09d", nanos);
    // Some digit is not zero here, so the trimming stops before the point: 500000000 prints as
    // ".5".
    std::string frac = buf;
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  out += ' ';
  AppendOffset(out, offset);
  out += ' ';
  if (zone.empty()) {
    AppendOffset(out, offset);
  } else {
    out += zone;
  }
  if (monotonic) {
    const std::int64_t m = *monotonic;
    const char sign = m < 0 ? '-' : '+';
    // Negated as unsigned, because the lowest 64-bit value would overflow as a signed one.
    const std::uint64_t abs = m < 0 ? 0 - static_cast<std::uint64_t>(m) : static_cast<std::uint64_t>(m);
    std::snprintf(buf, sizeof buf, " m=%c%llu.%09llu", sign, static_cast<unsigned long long>(abs / 1'000'000'000),
                  static_cast<unsigned long long>(abs % 1'000'000'000));
    out += buf;
  }
  return out;
}

std::string Timestamp::UtcText() const {
  // 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
  constexpr std::int64_t kFirst = kZeroSeconds;
  constexpr std::int64_t kLast = 253402300799;
  const std::int64_t at = std::clamp(seconds, kFirst, kLast);
  std::int64_t rest = at % 86400;
  if (rest < 0) rest += 86400;
  const Civil c = CivilFromDays(FloorDiv(at, 86400));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(c.year), c.month, c.day,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buf;
}

}  // namespace quillbook
