/*
 * Reduces a program's log to its last line without the clock time, and builds the fatal line a
 * test expects there, so both compare as whole strings.
 */
#include "reliability/harness.hpp"

#include "util/quote.hpp"

namespace quillbook::reliability {

std::string LastLogLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  // With no newline left, the whole text is the line.
  const auto nl = t.rfind('\n');
  std::string line = nl == std::string::npos ? t : t.substr(nl + 1);
  // "3:04PM FTL ...": drop the time.
  const auto space = line.find(' ');
  if (space != std::string::npos && space > 0 &&
      (line.substr(space - 2, 2) == "AM" || line.substr(space - 2, 2) == "PM")) {
    line.erase(0, space + 1);
  }
  return line;
}

std::string FatalLine(const std::string& error) {
  return "FTL Error wile generate Page error=" + text::QuoteValue(error);
}

}  // namespace quillbook::reliability
