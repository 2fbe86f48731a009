// The embedded stylesheet: the committed file, with a rule for every class the layout uses.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "site/layout.hpp"
#include "site/stylesheet.hpp"
#include "site_fixture.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::site {
namespace {

// The texts between `open` and the next `close` in `text`, in order.
std::vector<std::string> Between(std::string_view text, std::string_view open, std::string_view close) {
  std::vector<std::string> found;
  for (auto at = text.find(open); at != std::string_view::npos; at = text.find(open, at)) {
    at += open.size();
    const auto end = text.find(close, at);
    if (end == std::string_view::npos) break;
    found.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return found;
}

// Every class name the layout's markup and scripts mention, the footer's included.
std::set<std::string> LayoutClasses() {
  std::set<std::string> names;
  for (std::string attr : Between(DefaultLayout(), "class=\"", "\"")) {
    // A one-line tag such as the hidden class stands for a value, not a class name.
    for (auto tag = attr.find("{{"); tag != std::string::npos; tag = attr.find("{{")) {
      attr.replace(tag, attr.find("}}", tag) + 2 - tag, " ");
    }
    std::istringstream words(attr);
    for (std::string w; words >> w;) names.insert(w);
  }
  for (const char* call : {"classList.add('", "classList.remove('", "classList.toggle('", "classList.contains('"}) {
    for (const auto& name : Between(DefaultLayout(), call, "'")) names.insert(name);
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
    const bool nameGoesOn =
        std::isalnum(static_cast<unsigned char>(next)) || next == '-' || next == '_' || next == '\\';
    if (!nameGoesOn) return true;
  }
  return false;
}

TEST(Stylesheet, IsTheCommittedFile) {
  const std::string file = testing::ReadAll(site_test::SourceDir() + "/layout/src/output.css");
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
}  // namespace quillbook::site
