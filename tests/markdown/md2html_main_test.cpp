// The md2html tool: standard input to standard output with the pages'
// settings; --no-hard-wraps, --xhtml and --commonmark switch them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "markdown/markdown.hpp"
#include "support/process.hpp"

namespace {

/// Path of the tool: beside the quillbook binary in the build folder.
std::string Tool() {
  const char* bin = std::getenv("QUILLBOOK_BIN");
  std::string dir = bin != nullptr ? std::string(bin) : std::string("./quillbook");
  std::size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  return dir + "/md2html";
}

/// Runs the tool on `input` with `flags` (separated by spaces); returns its
/// output and sets `status`.
std::string RunTool(const std::string& flags, const std::string& input, int& status) {
  std::vector<std::string> argv{Tool()};
  std::istringstream words(flags);
  for (std::string flag; words >> flag;) argv.push_back(flag);
  quillbook::testing::RunOptions how;
  how.input = input;
  const quillbook::testing::Outcome o = quillbook::testing::RunProgram(argv, how);
  status = o.status;
  return o.out;
}

struct ToolCase {
  const char* flags;
  const char* input;
  const char* expected;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << '"' << c.flags << '"'; }

class Md2Html : public ::testing::TestWithParam<ToolCase> {};

TEST_P(Md2Html, ConvertsStandardInput) {
  int status = -1;
  EXPECT_EQ(RunTool(GetParam().flags, GetParam().input, status), GetParam().expected);
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, Md2Html,
                         ::testing::Values(ToolCase{"", "a\nb\n\n---\n", "<p>a<br>\nb</p>\n<hr>\n"},
                                           ToolCase{"--no-hard-wraps", "a\nb\n", "<p>a\nb</p>\n"},
                                           ToolCase{"--xhtml", "a\nb\n\n***\n", "<p>a<br />\nb</p>\n<hr />\n"},
                                           ToolCase{"--no-hard-wraps --xhtml --commonmark", "~~a~~\n\n| x |\n| - |\n",
                                                    "<p>~~a~~</p>\n<p>| x |\n| - |</p>\n"},
                                           ToolCase{"--commonmark", "a\nb\n", "<p>a<br>\nb</p>\n"},
                                           ToolCase{"", "", ""}));

// Inputs of a few MB are read into a mapping of their own and the output
// goes out in pieces: the bytes are those of the converter in one piece.
TEST(Md2HtmlLarge, GivesTheBytesOfTheConverter) {
  std::string input;
  for (int i = 0; input.size() < (std::size_t{3} << 20); ++i) {
    input += "Para " + std::to_string(i) + " *em* [r] <b>&</b>\n\n- item\n- [^n] item\n\n";
  }
  input += "[r]: /u\n[^n]: note\n";
  std::string expected;
  quillbook::markdown::Render(input, quillbook::markdown::Options{}, expected);
  int status = -1;
  const std::string out = RunTool("", input, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
}

// A standard input that cannot be read is an error, not an empty document.
TEST(Md2HtmlErrors, UnreadableInputFails) {
  quillbook::testing::RunOptions how;
  how.in = quillbook::testing::Stream::Closed;
  const quillbook::testing::Outcome o = quillbook::testing::RunProgram({Tool()}, how);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("md2html: read: "), std::string::npos) << o.err;
}

TEST(Md2HtmlUsage, UnknownFlagIsAUsageError) {
  int status = -1;
  EXPECT_EQ(RunTool("--bogus", "a\n", status), "");
  EXPECT_EQ(status, 2);
}

}  // namespace
