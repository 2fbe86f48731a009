// A point in time together with the zone it was recorded in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillbook {

/// An instant, the fixed zone in which it is shown, and optionally a reading of
/// the monotonic clock (only for times taken from the system clock in this run).
struct Timestamp {
  /// Seconds of the instant since 1970-01-01 00:00:00 UTC.
  std::int64_t seconds = kZeroSeconds;
  /// Fraction of the second, 0 to 999,999,999.
  std::int32_t nanos = 0;
  /// Offset of the zone from UTC, in seconds east.
  std::int32_t offset = 0;
  /// The zone's abbreviation ("UTC", "CET"); empty: the zone has none and its
  /// offset is printed in its place.
  std::string zone = "UTC";
  /// Nanoseconds since the program started; empty: no monotonic reading.
  std::optional<std::int64_t> monotonic;

  /// Unix seconds of 0001-01-01 00:00:00 UTC, the zero time.
  static constexpr std::int64_t kZeroSeconds = -62135596800;

  /// The zero time: year 1, January 1, 00:00:00 UTC.
  static Timestamp Zero() { return Timestamp{}; }
  /// The current wall-clock time in the process's local zone, with its
  /// abbreviation and a monotonic reading.
  static Timestamp Now();

  /// "2006-01-02 15:04:05[.fraction] -0700 MST[ m=+0.000000001]".
  std::string Text() const;
  /// The instant in UTC as "2006-01-02T15:04:05Z" (whole seconds), clamped to
  /// years 0001 to 9999 so that every instant has this form.
  std::string UtcText() const;

  bool operator==(const Timestamp&) const = default;
};

}  // namespace quillbook
