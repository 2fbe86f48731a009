// The layout file: its two templates and the page structure it produces; the
// layout's helpers: index of a list of texts, dict of alternating keys and values.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "site/layout.hpp"
#include "site/layout_values.hpp"
#include "site/menu.hpp"
#include "site/output_names.hpp"
#include "site/template_oracle.hpp"
#include "site_fixture.hpp"

namespace quillbook::site {
namespace {

using testing::MakeFile;
using testing::MakeVersion;
using testing::TimeAt;
using Data = kainjow::mustache::data;

TEST(LayoutSplit, SeparatesThePageFromTheNodeTemplate) {
  // The page part keeps the line break before the define line, while the node part loses both the
  // break after that line and its own final one. So "\nnode {{y}}\n" becomes "node {{y}}".
  const auto t = Split("page {{x}}\n" + std::string(kDefineNode) + "\nnode {{y}}\n");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->page, "page {{x}}\n");
  EXPECT_EQ(t->node, "node {{y}}");
}

TEST(LayoutSplit, FailsWithoutTheDefineLine) {
  // A define line for another name does not count as the separator, and the error has to name the
  // one that is wanted.
  const auto t = Split("page only\n{{! define other }}\n");
  ASSERT_FALSE(t.has_value());
  EXPECT_NE(t.error().text().find("define node"), std::string::npos);
}

TEST(LayoutSplit, TheEmbeddedLayoutHasBothTemplatesAndNoHtmlComment) {
  const auto t = Split(DefaultLayout());
  ASSERT_TRUE(t.has_value());
  EXPECT_NE(t->page.find("</html>"), std::string::npos);
  // The node template includes itself, which is how a menu of nested folders is produced from one
  // template.
  EXPECT_NE(t->node.find("{{> node}}"), std::string::npos);
  EXPECT_EQ(DefaultLayout().find("<!--"), std::string_view::npos);
}

// One page through the template engine alone.
std::string RenderOne(const File& file, const MenuItem& menu) {
  const auto t = Split(DefaultLayout());
  EXPECT_TRUE(t.has_value());
  htmlTemplateData d;
  // The fixed body and the title "T" are what the callers search for in the page.
  d.HTMLContent = "<p>body</p>";
  d.Title = "T";
  // The data holds the addresses of the file, the menu and a version, so the caller's objects must
  // outlive the rendering below.
  d.File = &file;
  d.Menu = &menu;
  d.Folders = file.GetFolders();
  // Taking the last version makes this the latest page, so callers can expect no notice about an
  // older version.
  d.Version = &file.Versions.back();
  auto out = RenderTemplate(*t, d);
  EXPECT_TRUE(out.has_value()) << out.error().text();
  return out.value_or("");
}

TEST(Layout, PageHasTheStructureTextsAndScripts) {
  // A single version by a known author at time 0 gives fixed texts: the date reads 01:00:00 with
  // the offset +0100, and each plus sign is escaped to &#43; in the page.
  const std::vector<File> files = {MakeFile("a/b.md", {MakeVersion("x", "h1", "Bob", "m", TimeAt(0))})};
  const MenuItem menu = GenerateMenu(files);
  const std::string page = RenderOne(files[0], menu);
  // The page is searched for fragments instead of being compared whole. Some end in the middle of
  // a class list, so classes may be added after that point without breaking the test. Their order
  // in this list is not checked.
  const char* expected[] = {
      "<!DOCTYPE html>\n<html lang=\"de\">",
      "<meta charset=\"UTF-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">",
      "<title>T – Mein Wiki</title>",
      "<link rel=\"stylesheet\" href=\"/output.css\">",
      "function toggleSubtree(id)",
      "<body class=\"bg-gray-100 text-gray-900 font-sans flex flex-col min-h-screen\">",
      "<header class=\"md:hidden flex items-center justify-between bg-white border-b p-4\">",
      "<h1 class=\"text-lg font-bold\">Wiki</h1>",
      "<button id=\"menu-btn\" class=\"focus:outline-none ",
      "<svg class=\"w-6 h-6\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\"",
      "<path d=\"M4 6h16M4 12h16M4 18h16\"/>",
      "<div class=\"flex flex-1\">",
      "<aside id=\"sidebar\" class=\"fixed inset-y-0 left-0 z-40 w-64 bg-gray-200 border-r border-gray-400 p-4 "
      "overflow-y-auto transform -translate-x-full transition-transform duration-200 ease-in-out md:relative "
      "md:translate-x-0 md:transform-none\">",
      "<div class=\"flex justify-between items-center mb-4\">",
      "<h1 class=\"text-xl font-bold\">Wiki-Men\xC3\xBC</h1>",
      "<nav class=\"space-y-2 text-sm\">",
      "<div id=\"overlay\" class=\"fixed inset-0 bg-black/50 z-30 opacity-0 pointer-events-none "
      "transition-opacity duration-200 ease-in-out md:hidden\"></div>",
      "<main class=\"flex-1 p-8 overflow-y-auto ",
      "<div class=\"max-w-screen-xl mx-auto\">",
      "<h1 class=\"text-4xl font-bold mb-6 float-left\">T</h1>",
      "<h5 class=\"float-right\">from Bob at 1970-01-01 01:00:00 &#43;0100 &#43;0100</h5>",
      "<div class=\"clear-both\"></div>",
      "<div class=\"border-b border-gray-300 mb-4\">",
      "<nav id=\"tabs\" class=\"flex space-x-4\" role=\"tablist\"",
      "<button id=\"tab-inhalt\" class=\"tab px-4 py-2 text-sm font-medium border-b-2 border-gray-900\" "
      "role=\"tab\" aria-selected=\"true\" aria-controls=\"inhalt\" data-hash=\"\" "
      "onclick=\"showTab('inhalt')\">Inhalt</button>",
      "<button id=\"tab-history\" class=\"tab px-4 py-2 text-sm font-medium border-b-2 border-transparent "
      "text-gray-600 hover:text-gray-800\" role=\"tab\" aria-selected=\"false\" aria-controls=\"history\" "
      "data-hash=\"historie\" tabindex=\"-1\" onclick=\"showTab('history')\">Historie</button>",
      "<div id=\"inhalt\" role=\"tabpanel\" aria-labelledby=\"tab-inhalt\">",
      "<div class=\"prose max-w-none dark:prose-invert\"><p>body</p></div>",
      "<div id=\"history\" class=\"hidden\" role=\"tabpanel\" aria-labelledby=\"tab-history\">",
      "<h3 class=\"text-2xl font-serif font-semibold mb-4\">Versionshistorie</h3>",
      "<ul class=\"list-disc list-inside text-gray-800\"><li><a href=\"./b_h1.html\" aria-current=\"page\">"
      "<b>m</b> from Bob at 1970-01-01 01:00:00 &#43;0100 &#43;0100</a></li></ul>",
      "<a href=\"/a/b.html\" class=\"block px-2 py-1 rounded hover:bg-gray-300\" aria-current=\"page\">b</a>",
      "function showTab(id, keep)",
      "<link rel=\"canonical\" href=\"./b.html\">",
      "function toggleMenu()",
      "getElementById('menu-btn').addEventListener('click', toggleMenu)",
      "getElementById('overlay').addEventListener('click', toggleMenu)",
  };
  for (const char* text : expected) EXPECT_NE(page.find(text), std::string::npos) << text;
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  EXPECT_EQ(page.find("bg-opacity-50"), std::string::npos);
  EXPECT_EQ(page.find("<footer"), std::string::npos);
  // A double brace left in the output would be a template tag that was not filled in.
  EXPECT_EQ(page.find("{{"), std::string::npos);
  EXPECT_EQ(page.find("version-notice"), std::string::npos);  // the latest version
  EXPECT_EQ(page.find("noindex"), std::string::npos);
  EXPECT_EQ(page.find("rel=\"prev\""), std::string::npos);  // the only page
  EXPECT_EQ(page.find("rel=\"next\""), std::string::npos);
  // "</html>\n" is 8 characters long, so finding its last occurrence at size - 8 means that
  // nothing follows it.
  EXPECT_EQ(page.rfind("</html>\n"), page.size() - 8);
}

TEST(Layout, AddsKeyboardAndSearchAidsWithoutScriptNeeded) {
  const std::vector<File> files = {MakeFile("a.md", {MakeVersion("x")})};
  const MenuItem menu = GenerateMenu(files);
  const std::string page = RenderOne(files[0], menu);
  // The skip link comes first in the body and leads to an element that exists.
  const auto body = page.find("<body");
  const auto skip = page.find("<a href=\"#main\"");
  ASSERT_NE(skip, std::string::npos);
  // The search starts just after the "<" of the body tag, so the next "<" belongs to the first
  // element inside it; that has to be the skip link.
  EXPECT_EQ(page.find('<', body + 1), skip);
  // With tabindex -1 the element can take the focus from the link without becoming a stop of its
  // own when tabbing.
  EXPECT_NE(page.find(" id=\"main\" tabindex=\"-1\""), std::string::npos);
  // These fragments come from attributes and from scripts alike: the menu button's state, the
  // visible focus, the label of the search box, closing by Escape, and the side menu being inert
  // while it is closed on a narrow screen.
  for (const char* text :
       {"aria-label=\"Men\xC3\xBC\" aria-expanded=\"false\" aria-controls=\"sidebar\"", "focus-visible:ring-2",
        "<label for=\"search-input\"", "setAttribute('aria-expanded', String(!list.classList.contains('hidden')))",
        "e.key === 'Escape' && menuOpenNarrow()", "sidebar').inert = !open && !wide.matches"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  // The search box is hidden until its script runs, and the script fetches
  // the files the run writes.
  EXPECT_NE(page.find("<div id=\"search\" class=\"hidden "), std::string::npos);
  // The expected path is built from the constant for the file's name, so a renamed library fails
  // here if the layout still asks for the old one.
  EXPECT_NE(page.find("'/" + std::string(kSearchLibraryFile) + "'"), std::string::npos);
}

TEST(Layout, ShowTabMovesTheUnderline) {
  const std::vector<File> files = {MakeFile("a.md", {MakeVersion("x")})};
  const MenuItem menu = GenerateMenu(files);
  const std::string page = RenderOne(files[0], menu);
  const auto start = page.find("function showTab(id, keep)");
  ASSERT_NE(start, std::string::npos);
  // The slice runs from the function to the end of its script element, so the fragments below
  // cannot be matched by other parts of the page.
  const std::string script = page.substr(start, page.find("</script>", start) - start);
  // The two border classes are toggled with opposite conditions, so a tab has one or the other:
  // the chosen tab gets the dark line and the rest the transparent one. The aria-selected value
  // follows the same condition.
  for (const char* text :
       {"classList.toggle('hidden', !on)", "querySelectorAll('#tabs .tab')", "toggle('border-gray-900', on)",
        "toggle('border-transparent', !on)", "setAttribute('aria-selected', String(on))"}) {
    EXPECT_NE(script.find(text), std::string::npos) << text;
  }
}

// One level past the deepest menu the engine takes: the page item below
// kMaxTemplateDepth folders (PageRenderer tests the deepest accepted menu).
TEST(Layout, RefusesMenusTooDeepForTheEngine) {
  std::string path;
  // Each round adds one folder level, so x.md ends up below exactly kMaxTemplateDepth folders.
  for (int i = 0; i < kMaxTemplateDepth; ++i) path += "d/";
  const std::vector<File> files = {MakeFile(path + "x.md", {MakeVersion("x")})};
  const MenuItem menu = GenerateMenu(files);
  const auto t = Split(DefaultLayout());
  ASSERT_TRUE(t.has_value());
  // Title, content and folders stay unset; the refusal rests on the depth of the menu, and it
  // comes back as an error value with a fixed text.
  htmlTemplateData d;
  d.File = &files[0];
  d.Menu = &menu;
  d.Version = &files[0].Versions[0];
  const auto out = RenderTemplate(*t, d);
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().text(), "layout: the menu is too deep for the template engine");
}

TEST(CutLayout, FindsEverySlotOfTheEmbeddedLayout) {
  const auto t = Split(DefaultLayout());
  ASSERT_TRUE(t.has_value());
  // Cutting turns the templates into lists of pieces in which the slots mark where values go.
  // Joining the pieces with the values filled in then replaces a run of the template engine for
  // each page.
  const auto cut = CutLayout(*t);
  ASSERT_TRUE(cut.has_value()) << cut.error().text();
  struct Row {
    const std::vector<Piece>* pieces;
    Slot slot;
    std::size_t count;
  };
  // Each row names a slot, the list it must lie in and how often. A tag renamed or dropped in the
  // layout changes a count here, instead of leaving a value silently out of the pages. FolderId is
  // needed twice in a folder's markup, while the id used in its script has a slot of its own.
  const Row rows[] = {
      {&cut->page, Slot::Title, 2},  // the document title and the heading
      {&cut->page, Slot::Author, 1},
      {&cut->page, Slot::Date, 1},
      {&cut->page, Slot::Content, 1},
      {&cut->page, Slot::Menu, 1},
      {&cut->page, Slot::History, 1},
      {&cut->page, Slot::Notice, 1},
      {&cut->notice, Slot::NoticeDate, 1},
      {&cut->notice, Slot::NoticeLatest, 1},
      {&cut->entry, Slot::EntryHref, 1},
      {&cut->entry, Slot::EntryCurrent, 1},
      {&cut->entry, Slot::EntryMessage, 1},
      {&cut->entry, Slot::EntryAuthor, 1},
      {&cut->entry, Slot::EntryDate, 1},
      {&cut->nodeAround, Slot::Children, 1},
      {&cut->nodePage, Slot::PageName, 1},
      {&cut->nodePage, Slot::PageHref, 1},
      {&cut->nodePage, Slot::PageCurrent, 1},
      {&cut->nodeFolder, Slot::FolderId, 2},
      {&cut->nodeFolder, Slot::FolderScriptId, 1},
      {&cut->nodeFolder, Slot::FolderText, 1},
      {&cut->nodeFolder, Slot::FolderMarker, 1},
      {&cut->nodeFolder, Slot::FolderHidden, 1},
      {&cut->nodeFolder, Slot::FolderNode, 1},
  };
  // The slot is cast to a number so that a failure message can show which row it was.
  for (const auto& row : rows) EXPECT_EQ(Count(*row.pieces, row.slot), row.count) << static_cast<int>(row.slot);
  // These are the fixed texts put into the EntryCurrent and PageCurrent slots for the page being
  // shown. The leading space belongs to them, so they can follow the href attribute directly and
  // leave no stray space where they are absent.
  EXPECT_EQ(cut->entryCurrent, " aria-current=\"page\"");
  EXPECT_EQ(cut->pageCurrent, " aria-current=\"page\"");
}

TEST(CutLayout, RefusesLayoutsConcatenationCannotReproduce) {
  // A small menu template that lists the children once. The rows about the page reuse it, and the
  // rows about the menu pair their node text with the plain page "p", so each row points at one
  // part.
  const std::string node = "{{#Menu.Children}}<li>{{Name}}</li>{{/Menu.Children}}";
  const struct {
    const char* what;
    std::string page;
    std::string node;
  } rows[] = {
      {"versions listed twice", "{{#File.Versions}}a{{/File.Versions}}{{#File.Versions}}b{{/File.Versions}}", node},
      {"a control byte of the markers", "x\x01y", node},
      {"children listed twice", "p", node + node},
      {"an unclosed section", "{{#Title}}", node},
      {"the notice twice", "{{#Older}}a{{/Older}}{{#Older}}b{{/Older}}", node},
      {"a mark holding a value", "{{#File.Versions}}{{#Current}}{{Message}}{{/Current}}{{/File.Versions}}", node},
      {"a menu mark holding a value", "p",
       "{{#Menu.Children}}<li>{{#Page}}{{#Current}}{{Name}}{{/Current}}{{/Page}}</li>{{/Menu.Children}}"},
      {"a mark twice in an entry",
       "{{#File.Versions}}{{#Current}}a{{/Current}}{{#Current}}b{{/Current}}{{/File.Versions}}", node},
      {"a value in the page's scripts", "{{#InlineScripts}}<script>{{Title}}</script>{{/InlineScripts}}", node},
      {"text beside the page's scripts", "{{#InlineScripts}}<p>a</p><script>b</script>{{/InlineScripts}}", node},
      {"an unclosed script", "{{#InlineScripts}}<script>b{{/InlineScripts}}", node},
      {"the page's scripts twice",
       "{{#InlineScripts}}<script>a</script>{{/InlineScripts}}{{#InlineScripts}}{{/InlineScripts}}", node},
  };
  // Failure alone is checked, not its message. Take the mark holding a value: the mark is cut out
  // as one fixed text shared by the entries, so a {{Message}} inside it, which differs from entry
  // to entry, could not be reproduced. Likewise a list that appears twice has no single place to
  // go.
  for (const auto& row : rows) EXPECT_FALSE(CutLayout({row.page, row.node}).has_value()) << row.what;
}

TEST(Index, ReturnsTheElementOrEmptyOutOfRange) {
  const std::vector<std::string_view> two = {"a", "b"};
  // An empty list has no valid position, so even index 0 must give the empty text.
  const std::vector<std::string_view> none;
  struct Row {
    const std::vector<std::string_view>* list;
    std::int64_t i;
    std::string_view out;
  };
  // For two elements, 2 is the first position past the end and -1 the last one before the start;
  // the two limits of the type check that the comparison itself does not overflow or wrap.
  const Row rows[] = {
      {&two, 0, "a"},
      {&two, 1, "b"},
      {&two, 2, ""},
      {&two, -1, ""},
      {&two, std::numeric_limits<std::int64_t>::min(), ""},
      {&two, std::numeric_limits<std::int64_t>::max(), ""},
      {&none, 0, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(index(*row.list, row.i), row.out) << row.i;
}

TEST(Dict, BuildsAMapOfTheGivenPairs) {
  // The menu is built as an object with one field, so the test can look through the map into the
  // nested value.
  Data menu;
  menu.set("Name", Data("root"));
  Data folder(Data::type::list);
  folder.push_back(Data("guide"));
  const auto map = dict({Data("Menu"), menu, Data("Folder"), folder});
  ASSERT_TRUE(map.has_value()) << map.error().text();
  EXPECT_EQ(map->size(), 2u);
  ASSERT_TRUE(map->count("Menu"));
  ASSERT_TRUE(map->at("Menu").get("Name"));
  EXPECT_EQ(map->at("Menu").get("Name")->string_value(), "root");
  // The presence of a key is asserted before at(), which would throw for a missing one and end the
  // test without a clear message.
  ASSERT_TRUE(map->count("Folder"));
  ASSERT_TRUE(map->at("Folder").is_list());
  EXPECT_EQ(map->at("Folder").list_value().size(), 1u);
}

TEST(Dict, ALaterKeyReplacesAnEarlierOne) {
  // The repeated key a is not an error: its second value "3" replaces "1", and b between them is
  // untouched, so four distinct texts of six become two entries.
  const auto map = dict({Data("a"), Data("1"), Data("b"), Data("2"), Data("a"), Data("3")});
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at("a").string_value(), "3");
  EXPECT_EQ(map->at("b").string_value(), "2");
}

TEST(Dict, NoValuesGiveAnEmptyMap) {
  // No values means no pairs, which is valid; callers get an empty map they can use like any
  // other.
  const auto map = dict({});
  ASSERT_TRUE(map.has_value());
  EXPECT_TRUE(map->empty());
}

TEST(Dict, FailsOnAnOddCountOrANonTextKey) {
  struct Row {
    std::vector<Data> values;
    std::string error;
  };
  // Both rules are covered: the count must be even, and the first value of each pair must be a
  // text. A list, a boolean and a default-made Data are refused as keys, and the message gives the
  // pair's number counted from one, so the boolean in third place is key 2.
  const std::vector<Row> rows = {
      {{Data("Menu")}, "error calling dict: odd number of values"},
      {{Data("a"), Data("1"), Data("b")}, "error calling dict: odd number of values"},
      {{Data(Data::type::list), Data("1")}, "error calling dict: key 1 is not a text"},
      {{Data("a"), Data("1"), Data(Data::type::bool_true), Data("2")}, "error calling dict: key 2 is not a text"},
      {{Data(), Data("x")}, "error calling dict: key 1 is not a text"},
  };
  for (const auto& row : rows) {
    const auto map = dict(row.values);
    // Without a failed result there is no error to read, so the row stops here before the message
    // is compared.
    ASSERT_FALSE(map.has_value());
    EXPECT_EQ(map.error().text(), row.error);
  }
}

}  // namespace
}  // namespace quillbook::site
