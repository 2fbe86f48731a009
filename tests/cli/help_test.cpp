// The help screens, byte for byte, and the column they are aligned to.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/expected_screens.hpp"
#include "cli/help.hpp"

namespace quillbook::cli {
namespace {

using testing::kHelpCommandScreen;
using testing::kHelpScreen;

TEST(Help, ScreensByteForByte) {
  EXPECT_EQ(HelpScreen(), kHelpScreen);
  EXPECT_EQ(HelpCommandScreen(), kHelpCommandScreen);
}

// Option rows: the help text starts at the 19th character; no line has trailing spaces.
TEST(Help, RowsAlignedWithoutTrailingSpaces) {
  for (const std::string& screen : {HelpScreen(), HelpCommandScreen()}) {
    std::istringstream in(screen);
    bool in_options = false;
    for (std::string line; std::getline(in, line);) {
      EXPECT_FALSE(!line.empty() && line.back() == ' ') << line;
      if (in_options) {
        ASSERT_GT(line.size(), 18u) << line;
        EXPECT_EQ(line.substr(0, 3), "   ") << line;
        EXPECT_EQ(line[17], ' ') << line;
        EXPECT_NE(line[18], ' ') << line;
      }
      if (line == "GLOBAL OPTIONS:") in_options = true;
    }
    EXPECT_TRUE(in_options);
  }
}

}  // namespace
}  // namespace quillbook::cli
