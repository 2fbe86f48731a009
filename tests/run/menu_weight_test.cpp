// The warning about the menu's copies in the default form.
#include "run/menu_weight.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "support/records.hpp"

namespace quillbook::run {
namespace {

// Checks a warning computed from a menu size and a page count, and the page count taken from a
// list of files. The warning starts strictly above 1,000,000,000 bytes.
TEST(MenuWeight, WarnsOnlyPastOneGigabyte) {
  // The last product exceeds 64 bits; wrapped around, it would read about 9223372036.9 GB instead
  // of 27670116110.6.
  const std::tuple<std::uint64_t, std::uint64_t, const char*> cases[] = {
      {0, 1'000'000, nullptr},
      {1'000, 1'000'000, nullptr},  // exactly 1 GB
      {1'000, 1'000'001,
       "The menu (1000 bytes) is copied into each of 1000001 pages, 1.0 GB in all; --compact writes it once"},
      {156'000, 16'554,
       "The menu (156000 bytes) is copied into each of 16554 pages, 2.6 GB in all; --compact writes it once"},
      {UINT64_MAX / 2, 3,
       "The menu (9223372036854775807 bytes) is copied into each of 3 pages, 27670116110.6 GB in all; --compact "
       "writes it once"},
  };
  for (const auto& [menu, pages, text] : cases) {
    const auto warning = MenuCopiesWarning(menu, pages);
    // A missing warning and a null text both become "(none)", so one comparison serves both kinds
    // of row.
    EXPECT_EQ(warning.value_or("(none)"), text ? text : "(none)") << menu << " x " << pages;
  }
}

TEST(MenuWeight, CountsTheVersionsOfMarkdownFiles) {
  using testing::MakeFile;
  using testing::MakeVersion;
  const std::vector<File> files = {MakeFile("a.md", {MakeVersion("x", "1"), MakeVersion("y", "2")}),
                                   MakeFile("gone.md", {MakeVersion("x", "3")}, true),
                                   MakeFile("logo.png", {MakeVersion("p", "4")}),
                                   MakeFile("n.MD", {MakeVersion("n", "5")})};
  // Two versions of a.md and one of n.MD: the extension's case does not matter.
  EXPECT_EQ(PageCount(files), 3u);
}

}  // namespace
}  // namespace quillbook::run
