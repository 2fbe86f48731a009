/*
 * Builds the complete text of one log event in memory and leaves the writing to the caller.
 * FormatLine is the centre: it joins time, label and message through AppendPart, which puts the
 * spaces between them, and then adds the fields in the order OrderFields gives. Colour codes pass
 * down to AppendColoured, the one place that writes escape sequences. No state is kept between
 * calls.
 */
#include "log/line.hpp"

#include <algorithm>
#include <vector>

#include "util/quote.hpp"

namespace quillbook::log {
namespace {

constexpr std::string_view kErrorField = "error";
constexpr int kGrey = 90, kCyan = 36, kRed = 31, kBold = 1;

// Appends `text`, wrapped in the escape sequences of `code` when colours are on.
void AppendColoured(std::string& out, std::string_view text, int code, bool colour) {
  // Code 0 means plain text, so such a part gets no reset sequence either.
  if (!colour || code == 0) {
    out += text;
    return;
  }
  out += "\x1b[";
  out += std::to_string(code);
  out += 'm';
  out += text;
  out += "\x1b[0m";
}

// Appends one part of the line, preceded by a space unless it is the first; empty parts are left out.
void AppendPart(std::string& out, std::string_view text, int code, bool colour) {
  if (text.empty()) return;
  if (!out.empty()) out += ' ';
  AppendColoured(out, text, code, colour);
}

// The fields in line order: the error field first, then by name; the last of equal names only.
std::vector<Field> OrderFields(std::span<const Field> fields) {
  std::vector<Field> ordered(fields.begin(), fields.end());
  // The sort must be stable: equal names keep the order they were given in, so the loop below can
  // overwrite the earlier field with the later one.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Field& a, const Field& b) {
    const bool ae = a.name == kErrorField, be = b.name == kErrorField;
    if (ae != be) return ae;
    return a.name < b.name;
  });
  std::vector<Field> unique;
  for (const Field& f : ordered) {
    if (!unique.empty() && unique.back().name == f.name) {
      unique.back() = f;
    } else {
      unique.push_back(f);
    }
  }
  return unique;
}

}  // namespace

std::string KitchenTime(ClockTime time) {
  // Hours 0 and 12 both leave remainder 0 and show as 12; hour 15 shows as 3.
  const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  std::string out = std::to_string(hour12);
  out += ':';
  out += static_cast<char>('0' + time.minute / 10);
  out += static_cast<char>('0' + time.minute % 10);
  out += time.hour < 12 ? "AM" : "PM";
  return out;
}

std::string_view LevelLabel(Level level) {
  switch (level) {
    case Level::Trace: return "TRC";
    case Level::Debug: return "DBG";
    case Level::Info: return "INF";
    case Level::Warn: return "WRN";
    case Level::Error: return "ERR";
    case Level::Fatal: return "FTL";
    case Level::Panic: return "PNC";
  }
  // Reached only when the value is none of the enumerators.
  return "???";
}

int LevelColour(Level level) {
  switch (level) {
    case Level::Trace: return 34;
    case Level::Debug: return 0;
    case Level::Info: return 32;
    case Level::Warn: return 33;
    case Level::Error:
    case Level::Fatal:
    case Level::Panic: return 31;
  }
  return 0;
}

std::string FormatLine(ClockTime time, Level level, std::string_view message, std::span<const Field> fields,
                       bool colour) {
  std::string out;
  AppendPart(out, KitchenTime(time), kGrey, colour);
  AppendPart(out, LevelLabel(level), LevelColour(level), colour);
  // Relies on the order of the enumerators: trace and debug messages stay plain, info and above
  // are bold.
  AppendPart(out, message, level >= Level::Info ? kBold : 0, colour);
  for (const Field& f : OrderFields(fields)) {
    if (!out.empty()) out += ' ';
    std::string name(f.name);
    name += '=';
    AppendColoured(out, name, kCyan, colour);
    const std::string value = text::QuoteValue(f.value);
    if (f.name == kErrorField) {
      // Bold is nested inside red, so the value carries both attributes and ends with two resets.
      // Without colour both calls just append the text.
      std::string bold;
      AppendColoured(bold, value, kBold, colour);
      AppendColoured(out, bold, kRed, colour);
    } else {
      out += value;
    }
  }
  out += '\n';
  return out;
}

}  // namespace quillbook::log
