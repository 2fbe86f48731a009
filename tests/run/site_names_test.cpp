// The names a run writes into the output folder: page and copy names, latest
// links and the files at the top.
#include "run/site_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace quillbook::run {
namespace {

const std::string kH1(40, 'a');
const std::string kH256(64, 'f');

TEST(SiteNames, NamesARunWrites) {
  struct Case {
    std::string name;
    const char* link;  // nullptr: not a page or copy name
    bool needs_link;
  };
  const Case cases[] = {
      {"a_" + kH1 + ".html", "a.html", false},
      {"a.b_" + kH1 + ".tar", "a.b.tar", false},
      {"a_" + kH1 + ".b.tar", nullptr, false},  // the copier splits at the last ".": a.b.tar gives a.b_H.tar
      {"LICENSE_" + kH1, "LICENSE", false},
      {"_" + kH1 + ".bashrc", ".bashrc", false},
      {"x_" + kH256 + ".png", "x.png", false},
      {"a_" + kH1 + ".", "a.", false},
      {"a_abc.txt", "a.txt", true},                             // the folder reader's hash: only beside its link
      {"a_" + kH1.substr(1) + ".html", nullptr, false},         // 39 digits
      {"a_" + std::string(40, 'A') + ".html", nullptr, false},  // upper case is not a git id
      {"a-" + kH1 + ".html", nullptr, false},
      {"_" + kH1, nullptr, false},  // no content file has an empty name
      {"notes.txt", nullptr, false},
      {"d/a_" + kH1 + ".html", nullptr, false},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseSiteCopy(c.name);
    ASSERT_EQ(parsed.has_value(), c.link != nullptr) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(parsed->link, c.link) << c.name;
    EXPECT_EQ(parsed->needs_link, c.needs_link) << c.name;
  }

  const std::tuple<std::string, std::string, bool> links[] = {
      {"a.html", "./a_" + kH1 + ".html", true},
      {"LICENSE", "./LICENSE_" + kH1, true},
      {"a.txt", "./a_abc.txt", true},
      {"b.html", "./a_" + kH1 + ".html", false},  // the name does not match the target
      {"a.html", "a_" + kH1 + ".html", false},    // a run's targets start with "./"
      {"a.html", "./../a_" + kH1 + ".html", false},
      {"a.html", "/etc/passwd", false},
      {"output.css", "/home/u/.bashrc", false},
  };
  for (const auto& [name, target, ours] : links) EXPECT_EQ(IsLatestLink(name, target), ours) << name << " " << target;

  for (const char* top : {"output.css", "index.html", "search-index.json", "search.js"})
    EXPECT_TRUE(IsTopLevelFile(top));
  EXPECT_FALSE(IsTopLevelFile("style.css"));
}

TEST(SiteNames, FilesOfTheCompactForm) {
  const std::tuple<std::string, const char*, const char*> cases[] = {
      // name, the menu partner, the history page's latest link
      {"menu.js", "menu.html", nullptr},
      {"menu.html", "menu.js", nullptr},
      {"menu-2.js", "menu-2.html", nullptr},
      {"menu-12.html", "menu-12.js", nullptr},
      {"menu-1.js", nullptr, nullptr},   // the first attempt has no number
      {"menu-02.js", nullptr, nullptr},  // numbers are written without a leading zero
      {"menu.css", nullptr, nullptr},
      {"menus.js", nullptr, nullptr},
      {"a_history.html", nullptr, "a.html"},
      {"a b_history-3.html", nullptr, "a b.html"},
      {"a-3_history.html", nullptr, "a-3.html"},
      {"menu_history.html", nullptr, "menu.html"},
      {"a_history-2_history.html", nullptr, "a_history-2.html"},
      {"_history.html", nullptr, nullptr},  // no content file has an empty name
      {"a_history.htm", nullptr, nullptr},
      {"a_history-1.html", nullptr, nullptr},
      {"a_histories.html", nullptr, nullptr},
  };
  for (const auto& [name, partner, owner] : cases) {
    const auto p = MenuPartner(name);
    EXPECT_EQ(p.value_or("(none)"), partner ? partner : "(none)") << name;
    const auto o = HistoryOwner(name);
    EXPECT_EQ(o.value_or("(none)"), owner ? owner : "(none)") << name;
  }
}

}  // namespace
}  // namespace quillbook::run
