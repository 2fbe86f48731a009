// Author lines, well-formed and not, and what they give.
#include "source/author_line.hpp"

#include <gtest/gtest.h>

namespace quillbook {
namespace {

// Expected seconds for a line without a usable time; the rows that use it also expect offset 0 and
// zone "UTC".
constexpr std::int64_t kZero = Timestamp::kZeroSeconds;

/// One author line and the fields it must give.
struct Case {
  std::string line;
  std::string name;
  std::int64_t seconds;
  // Seconds east of UTC: "-0130" is -(1 * 60 + 30) * 60 = -5400.
  std::int32_t offset;
  // Empty when the line's own offset was read, "UTC" when the reader fell back. This tells a
  // written "+0000" from a missing offset.
  std::string zone;
};

TEST(AuthorLine, Table) {
  // The rows pin how far a fault reaches. A bad offset keeps the time, but a bad time drops a good
  // offset too. The name ends at the last "<", so "Two <a> <b@x>" gives "Two <a>", and only spaces
  // are trimmed, not tabs. Of "+02000" the first four digits count, giving 7200.
  const std::vector<Case> cases = {
      {"Jane Doe <jane@example.org> 1700000000 +0200", "Jane Doe", 1700000000, 7200, ""},
      {"  Spaced   <s@x> 1 -0130", "Spaced", 1, -5400, ""},
      {"West <w@x> 1 -0030", "West", 1, -1800, ""},
      {"Zero <z@x> 0 +0000", "Zero", 0, 0, ""},
      {"Far <f@x> 1 +9959", "Far", 1, (99 * 60 + 59) * 60, ""},
      {"Old <o@x> -100 +0100", "Old", -100, 3600, ""},
      {"Two <a> <b@x> 5 +0100", "Two <a>", 5, 3600, ""},
      {"Tab\t <t@x> 5 +0100", "Tab\t", 5, 3600, ""},
      {"No offset <n@x> 1700000000", "No offset", 1700000000, 0, "UTC"},
      {"Blank offset <n@x> 1700000000 ", "Blank offset", 1700000000, 0, "UTC"},
      {"Short offset <n@x> 1700000000 +020", "Short offset", 1700000000, 0, "UTC"},
      {"Bad offset <n@x> 1700000000 +02x0", "Bad offset", 1700000000, 0, "UTC"},
      {"Unsigned offset <n@x> 1700000000 0200", "Unsigned offset", 1700000000, 0, "UTC"},
      {"Long offset <n@x> 1700000000 +02000", "Long offset", 1700000000, 7200, ""},
      {"No time <n@x>", "No time", kZero, 0, "UTC"},
      {"No time blank <n@x> ", "No time blank", kZero, 0, "UTC"},
      {"Word time <n@x> soon +0100", "Word time", kZero, 0, "UTC"},
      {"Glued <n@x>1700000000 +0100", "Glued", kZero, 0, "UTC"},
      {"Overflow <n@x> 99999999999999999999 +0100", "Overflow", kZero, 0, "UTC"},
      {"Sign only <n@x> - +0100", "Sign only", kZero, 0, "UTC"},
      {"No brackets 1700000000 +0000", "", kZero, 0, "UTC"},
      {"Only open <x 1700000000 +0000", "Only open", kZero, 0, "UTC"},
      {"Reversed >x< 1700000000 +0000", "Reversed >x", kZero, 0, "UTC"},
      {"", "", kZero, 0, "UTC"},
      {"<> 3 +0100", "", 3, 3600, ""},
      {"Ünïcödé 名前 <u@x> 3 +0900", "Ünïcödé 名前", 3, 32400, ""},
  };
  for (const Case& c : cases) {
    const AuthorLine got = ParseAuthorLine(c.line);
    EXPECT_EQ(got.name, c.name) << c.line;
    EXPECT_EQ(got.date.seconds, c.seconds) << c.line;
    EXPECT_EQ(got.date.offset, c.offset) << c.line;
    EXPECT_EQ(got.date.zone, c.zone) << c.line;
    EXPECT_EQ(got.date.nanos, 0) << c.line;
    EXPECT_FALSE(got.date.monotonic.has_value()) << c.line;
  }
}

// Two ways to have no time: "x <y>" ends after the bracket, "x" has no bracket at all. Both must
// equal the library's own zero value.
TEST(AuthorLine, ZeroTimeIsTheZeroTimestamp) {
  EXPECT_EQ(ParseAuthorLine("x <y>").date, Timestamp::Zero());
  EXPECT_EQ(ParseAuthorLine("x").date, Timestamp::Zero());
}

}  // namespace
}  // namespace quillbook
