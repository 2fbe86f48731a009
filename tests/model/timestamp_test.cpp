// The date text of a point in time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>

#include "model/timestamp.hpp"

namespace quillbook {
namespace {

constexpr std::int64_t kMarch9 = 1709968530;  // 2024-03-09 07:15:30 UTC

// Sets the fields directly, so the result depends on neither the clock nor the local zone. Without
// `monotonic` the text has no "m=" part.
Timestamp At(std::int64_t seconds, std::int32_t nanos, std::int32_t offset, std::string zone,
             std::optional<std::int64_t> monotonic = std::nullopt) {
  Timestamp t;
  t.seconds = seconds;
  t.nanos = nanos;
  t.offset = offset;
  t.zone = std::move(zone);
  t.monotonic = monotonic;
  return t;
}

// The clock time is seconds plus offset: 07:15:30 UTC at -09:30 gives 21:45:30 on the day before.
// The offset is followed by the zone, or by itself again when the zone is empty. The fraction
// loses its trailing zeros (123450000 gives .12345), while the monotonic reading, in nanoseconds,
// keeps nine decimals. Year 0 exists and is a leap year, so 366 days before Zero is 0000-01-01.
TEST(Timestamp, Text) {
  const struct {
    Timestamp time;
    std::string_view text;
  } cases[] = {
      {At(kMarch9, 0, 3600, ""), "2024-03-09 08:15:30 +0100 +0100"},
      {At(kMarch9 + 3600, 0, 0, "UTC"), "2024-03-09 08:15:30 +0000 UTC"},
      {At(kMarch9, 123450000, 3600, "CET", 4512345), "2024-03-09 08:15:30.12345 +0100 CET m=+0.004512345"},
      {At(kMarch9, 1, 0, "UTC"), "2024-03-09 07:15:30.000000001 +0000 UTC"},
      {At(kMarch9, 500000000, 0, "UTC"), "2024-03-09 07:15:30.5 +0000 UTC"},
      {At(kMarch9, 0, -7 * 3600, "MST"), "2024-03-09 00:15:30 -0700 MST"},
      {At(kMarch9, 0, -(9 * 3600 + 30 * 60), ""), "2024-03-08 21:45:30 -0930 -0930"},
      {At(kMarch9, 0, 5 * 3600 + 30 * 60, "IST"), "2024-03-09 12:45:30 +0530 IST"},
      {At(1709249400, 0, 3600, "CET"), "2024-03-01 00:30:00 +0100 CET"},  // across midnight into March
      {At(1709249400, 0, 0, "UTC"), "2024-02-29 23:30:00 +0000 UTC"},     // leap day
      {At(-1, 0, 0, "UTC"), "1969-12-31 23:59:59 +0000 UTC"},
      {At(253402300799, 0, 0, "UTC"), "9999-12-31 23:59:59 +0000 UTC"},
      {At(253402300800, 0, 0, "UTC"), "10000-01-01 00:00:00 +0000 UTC"},
      {Timestamp::Zero(), "0001-01-01 00:00:00 +0000 UTC"},
      {At(Timestamp::kZeroSeconds - 366 * 86400, 0, 0, "UTC"), "0000-01-01 00:00:00 +0000 UTC"},
      {At(Timestamp::kZeroSeconds - 731 * 86400, 0, 0, "UTC"), "-0001-01-01 00:00:00 +0000 UTC"},
      {At(kMarch9, 0, 0, "UTC", 0), "2024-03-09 07:15:30 +0000 UTC m=+0.000000000"},
      {At(kMarch9, 0, 0, "UTC", 61'500'000'000), "2024-03-09 07:15:30 +0000 UTC m=+61.500000000"},
      {At(kMarch9, 0, 0, "UTC", -1), "2024-03-09 07:15:30 +0000 UTC m=-0.000000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.time.Text(), c.text);
}

// Instants at the ends of the 64-bit range and extreme offsets still give a text.
TEST(Timestamp, ExtremesDoNotOverflow) {
  // A plain 64-bit sum of the largest second count and a positive offset, or the smallest and a
  // negative one, would overflow, which is undefined for signed integers.
  for (const std::int64_t s : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    for (const std::int32_t offset :
         {0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
      const std::string text = At(s, 999999999, offset, "").Text();
      // The hours of the offset may need more than two digits: the largest offset is 596523 whole
      // hours.
      EXPECT_TRUE(std::regex_search(
          text,
          std::regex(
              "^-?[0-9]{4,}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.999999999 [-+][0-9]{4,} [-+][0-9]{4,}$")))
          << text;
    }
  }
}

// A time from the clock carries the local zone's abbreviation and a monotonic reading.
TEST(Timestamp, NowInANamedLocalZone) {
  const char* saved = std::getenv("TZ");
  // Copied because a later setenv may invalidate the text that getenv returned.
  const std::string old = saved ? saved : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const Timestamp first = Timestamp::Now();
  const Timestamp second = Timestamp::Now();
  // The zone is restored before the first check, since a failed ASSERT_TRUE leaves the test at
  // once and would pass the changed TZ on to later tests.
  if (saved) {
    setenv("TZ", old.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // The rule string sets summer time from March to October, so either pair can be right, depending
  // on the day of the run.
  EXPECT_TRUE((first.zone == "CET" && first.offset == 3600) || (first.zone == "CEST" && first.offset == 7200))
      << first.zone << " " << first.offset;
  ASSERT_TRUE(first.monotonic && second.monotonic);
  EXPECT_GE(*first.monotonic, 0);
  EXPECT_GE(*second.monotonic, *first.monotonic);
  EXPECT_TRUE(std::regex_match(first.Text(), std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"
                                                        "(\\.[0-9]*[1-9])? \\+0[12]00 CES?T m=\\+[0-9]+\\.[0-9]{9}")))
      << first.Text();
}

}  // namespace
}  // namespace quillbook
