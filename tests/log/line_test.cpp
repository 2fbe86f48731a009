// The console line: parts, colours, field order.
#include <gtest/gtest.h>

#include <vector>

#include "log/line.hpp"

namespace quillbook::log {
namespace {

// Pins the exact text of console lines, down to escape codes, spaces and the closing line feed.
// The cases go through Line, which hands FormatLine one fixed time, so expected strings can spell
// out 3:04PM for 15:04; KitchenTime is checked directly for the other hours. The tests share no
// changing state and can run in any order.
constexpr ClockTime kAfternoon{15, 4};

// Taking the fields by value turns a braced list at the call site into a vector that lives until
// FormatLine returns.
std::string Line(Level level, std::string_view message, std::vector<Field> fields, bool colour) {
  return FormatLine(kAfternoon, level, message, fields, colour);
}

// Hours 0 and 12 both show as 12, told apart by AM and PM; minutes keep two digits and hours do
// not, so 9:05 has no leading zero.
TEST(KitchenTime, TwelveHourClock) {
  const struct {
    ClockTime time;
    std::string_view text;
  } cases[] = {
      {{0, 0}, "12:00AM"},  {{0, 59}, "12:59AM"}, {{9, 5}, "9:05AM"},    {{11, 30}, "11:30AM"},
      {{12, 0}, "12:00PM"}, {{15, 4}, "3:04PM"},  {{23, 59}, "11:59PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(KitchenTime(c.time), c.text) << c.time.hour << ":" << c.time.minute;
}

TEST(FormatLine, PlainLinesOfTheProgram) {
  EXPECT_EQ(Line(Level::Info, "Hello world", {{"foo", "bar"}}, false), "3:04PM INF Hello world foo=bar\n");
  EXPECT_EQ(Line(Level::Warn, "Remove out folder", {}, false), "3:04PM WRN Remove out folder\n");
  EXPECT_EQ(Line(Level::Debug, "Generate Page", {{"file", "docs/setup/install.md"}}, false),
            "3:04PM DBG Generate Page file=docs/setup/install.md\n");
  // A space in the value brings the quotes; the path above has none and stays bare.
  EXPECT_EQ(Line(Level::Debug, "Generate Page", {{"file", "my notes.md"}}, false),
            "3:04PM DBG Generate Page file=\"my notes.md\"\n");
  EXPECT_EQ(Line(Level::Fatal, "Error wile generate Page", {{"error", "flag needs an argument: --out"}}, false),
            "3:04PM FTL Error wile generate Page error=\"flag needs an argument: --out\"\n");
}

// Each level's label, its colour, and bold messages from info upwards.
TEST(FormatLine, LevelsInColour) {
  // The reset comes before the space, so separators stay uncoloured.
  const std::string time = "\x1b[90m3:04PM\x1b[0m ";
  const struct {
    Level level;
    std::string_view rest;  // the line after the time
  } cases[] = {
      {Level::Trace, "\x1b[34mTRC\x1b[0m m\n"},
      {Level::Debug, "DBG m\n"},
      {Level::Info, "\x1b[32mINF\x1b[0m \x1b[1mm\x1b[0m\n"},
      {Level::Warn, "\x1b[33mWRN\x1b[0m \x1b[1mm\x1b[0m\n"},
      {Level::Error, "\x1b[31mERR\x1b[0m \x1b[1mm\x1b[0m\n"},
      {Level::Fatal, "\x1b[31mFTL\x1b[0m \x1b[1mm\x1b[0m\n"},
      {Level::Panic, "\x1b[31mPNC\x1b[0m \x1b[1mm\x1b[0m\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(c.level, "m", {}, true), time + std::string(c.rest));
}

TEST(FormatLine, FieldsInColour) {
  EXPECT_EQ(Line(Level::Info, "Hello world", {{"foo", "bar"}}, true),
            "\x1b[90m3:04PM\x1b[0m \x1b[32mINF\x1b[0m \x1b[1mHello world\x1b[0m \x1b[36mfoo=\x1b[0mbar\n");
  // The error value is bold inside red, quoted inside the colours.
  EXPECT_EQ(Line(Level::Fatal, "Error wile generate Page", {{"error", "No help topic for 'foo'"}}, true),
            "\x1b[90m3:04PM\x1b[0m \x1b[31mFTL\x1b[0m \x1b[1mError wile generate Page\x1b[0m "
            "\x1b[36merror=\x1b[0m\x1b[31m\x1b[1m\"No help topic for 'foo'\"\x1b[0m\x1b[0m\n");
  EXPECT_EQ(Line(Level::Debug, "Generate Page", {{"file", "a b"}}, true),
            "\x1b[90m3:04PM\x1b[0m DBG Generate Page \x1b[36mfile=\x1b[0m\"a b\"\n");
}

// Byte order puts B (0x42) before _ (0x5F) before a (0x61), while error skips the sort and leads.
TEST(FormatLine, ErrorFirstThenByteOrderOfNames) {
  EXPECT_EQ(Line(Level::Info, "m", {{"zeta", "1"}, {"alpha", "2"}, {"error", "e"}, {"Beta", "3"}, {"_x", "4"}}, false),
            "3:04PM INF m error=e Beta=3 _x=4 alpha=2 zeta=1\n");
}

// The surviving k takes its sorted place after a, not the place of its first mention.
TEST(FormatLine, LaterFieldOfTheSameNameWins) {
  EXPECT_EQ(Line(Level::Info, "m", {{"k", "first"}, {"a", "x"}, {"k", "second"}}, false),
            "3:04PM INF m a=x k=second\n");
}

TEST(FormatLine, EmptyPartsAndValues) {
  EXPECT_EQ(Line(Level::Info, "m", {{"a", ""}, {"b", "x"}}, false), "3:04PM INF m a= b=x\n");
  EXPECT_EQ(Line(Level::Info, "", {{"foo", "bar"}}, false), "3:04PM INF foo=bar\n");
  // An empty message leaves neither a spare space nor an empty bold pair.
  EXPECT_EQ(Line(Level::Info, "", {}, true), "\x1b[90m3:04PM\x1b[0m \x1b[32mINF\x1b[0m\n");
  EXPECT_EQ(Line(Level::Info, "m", {{"a", ""}}, true),
            "\x1b[90m3:04PM\x1b[0m \x1b[32mINF\x1b[0m \x1b[1mm\x1b[0m \x1b[36ma=\x1b[0m\n");
}

}  // namespace
}  // namespace quillbook::log
