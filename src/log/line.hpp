// The console line of one log event, built as text so it can be written at once.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "log/logger.hpp"

namespace quillbook::log {

/// A time of day on the local clock, as the log line shows it.
struct ClockTime {
  int hour = 0;    ///< 0 to 23
  int minute = 0;  ///< 0 to 59
};

/// "3:04PM": the hour on the 12-hour clock without a leading zero, two-digit minutes, AM or PM.
std::string KitchenTime(ClockTime time);

/// The level's label ("INF") and colour code (0: uncoloured).
std::string_view LevelLabel(Level level);
int LevelColour(Level level);

/// The complete line for one event, line feed included: time, label, message and
/// fields (a field named "error" first, the rest in byte order of their names; of
/// two fields with one name the later wins). `colour` false writes no escape sequences.
std::string FormatLine(ClockTime time, Level level, std::string_view message, std::span<const Field> fields,
                       bool colour);

}  // namespace quillbook::log
