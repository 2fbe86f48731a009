// The embedded stylesheet: the committed file, with a rule for every class the layout uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "site/layout.hpp"
#include "site/stylesheet.hpp"
#include "site_fixture.hpp"

namespace quillbook {
namespace {

// Every class name the layout's markup and scripts mention, the footer's included.
std::set<std::string> LayoutClasses() {
  std::string text(layout::DefaultLayout());
  // Drop the one-line tags; the footer stands in a comment over several lines and stays.
  text = std::regex_replace(text, std::regex("\\{\\{[^}\n]*\\}\\}"), " ");
  std::set<std::string> names;
  const std::regex attr("class=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), attr); it != std::sregex_iterator(); ++it) {
    std::istringstream words((*it)[1].str());
    for (std::string w; words >> w;) names.insert(w);
  }
  const std::regex call("classList\\.(?:add|remove|toggle|contains)\\('([^']*)'\\)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

// The selector of a class as the stylesheet writes it.
std::string Selector(const std::string& name) {
  std::string s = ".";
  for (const char c : name) {
    if (c == ':' || c == '/' || c == '.') s += '\\';
    s += c;
  }
  return s;
}

bool HasRule(std::string_view css, const std::string& selector) {
  for (auto at = css.find(selector); at != std::string_view::npos; at = css.find(selector, at + 1)) {
    const char next = at + selector.size() < css.size() ? css[at + selector.size()] : ' ';
    const bool nameGoesOn = std::isalnum(static_cast<unsigned char>(next)) || next == '-' || next == '_' || next == '\\';
    if (!nameGoesOn) return true;
  }
  return false;
}

TEST(Stylesheet, IsTheCommittedFile) {
  const char* root = std::getenv("QUILLBOOK_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::string file = site_test::ReadAll(std::string(root) + "/layout/src/output.css");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(OutputCss(), file);
  EXPECT_EQ(OutputCss().rfind("/*! tailwindcss v4.1.11", 0), 0u);
}

TEST(Stylesheet, StylesEveryClassOfTheLayout) {
  const auto names = LayoutClasses();
  ASSERT_GT(names.size(), 60u);
  for (const auto& name : {"prose", "bg-black/50", "border-transparent", "md:hidden", "mt-auto"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  for (const auto& name : names) {
    if (name == "tab") continue;  // only marks the tab buttons for showTab
    EXPECT_TRUE(HasRule(OutputCss(), Selector(name))) << name;
  }
  EXPECT_FALSE(HasRule(OutputCss(), ".tab"));
}

}  // namespace
}  // namespace quillbook
