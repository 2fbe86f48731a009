// Table rows split into cells: leading and closing pipes, empty cells, escaped
// pipes, blanks around cells; delimiter cells and their alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/blocks.hpp"

namespace quillbook::markdown {
namespace {

// Rows go through SplitTableRow, and the first suite turns the resulting spans back into text, so
// that cell bounds and the escaped-pipe flag are checked in one vector comparison. The second
// suite feeds single cells to ParseDelimiterCell and checks whether each is accepted and, if so,
// which alignment comes out.
struct SplitCase {
  const char* row;
  std::vector<std::string> cells;  ///< the trimmed texts; a "\|" inside is marked with "!" after the text
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.row << '"'; }

class TableSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TableSplit, GivesCells) {
  std::vector<CellSpan> spans;
  std::string_view row = GetParam().row;
  SplitTableRow(row, spans);
  std::vector<std::string> got;
  for (const CellSpan& s : spans) {
    // The spans are byte offsets into row with end exclusive, so an empty cell has end equal to
    // begin and gives "".
    got.push_back(std::string(row.substr(s.begin, s.end - s.begin)) + (s.escaped_pipe ? "!" : ""));
  }
  EXPECT_EQ(got, GetParam().cells);
}

// A lone pipe gives no cell, while two pipes enclose one empty cell. A closing pipe adds none, so
// "a |" and "a" both give one.
INSTANTIATE_TEST_SUITE_P(
    Rows, TableSplit,
    ::testing::Values(SplitCase{"| a | b |", {"a", "b"}}, SplitCase{"a | b", {"a", "b"}},
                      SplitCase{"| a | b", {"a", "b"}}, SplitCase{"a |", {"a"}}, SplitCase{"a", {"a"}},
                      SplitCase{"|", {}}, SplitCase{"||", {""}}, SplitCase{"| |", {""}},
                      SplitCase{"|a||b|", {"a", "", "b"}}, SplitCase{"| a \\| b | c |", {"a \\| b!", "c"}},
                      SplitCase{"| `x\\|y` |  ", {"`x\\|y`!"}}, SplitCase{"|\ta\t|\tb", {"a", "b"}},
                      SplitCase{"| a \\\\| b |", {"a \\\\| b!"}}));  // a pipe after any backslash is escaped

struct DelimiterCase {
  const char* text;
  bool ok;
  Alignment align;
};

class DelimiterCell : public ::testing::TestWithParam<DelimiterCase> {};

TEST_P(DelimiterCell, GivesAlignment) {
  Alignment a = Alignment::None;
  EXPECT_EQ(ParseDelimiterCell(GetParam().text, a), GetParam().ok) << GetParam().text;
  // The align value in a rejected row is only a filler: nothing is asserted about the alignment
  // after a false result.
  if (GetParam().ok) {
    EXPECT_EQ(a, GetParam().align) << GetParam().text;
  }
}

// At least one dash is needed, so ":" and "::" fail, and a blank between dashes fails too.
INSTANTIATE_TEST_SUITE_P(
    Cells, DelimiterCell,
    ::testing::Values(DelimiterCase{"-", true, Alignment::None}, DelimiterCase{"---", true, Alignment::None},
                      DelimiterCase{":-", true, Alignment::Left}, DelimiterCase{"-:", true, Alignment::Right},
                      DelimiterCase{":-:", true, Alignment::Center}, DelimiterCase{":", false, Alignment::None},
                      DelimiterCase{"::", false, Alignment::None}, DelimiterCase{"", false, Alignment::None},
                      DelimiterCase{"- -", false, Alignment::None}, DelimiterCase{"-x", false, Alignment::None}));

}  // namespace
}  // namespace quillbook::markdown
