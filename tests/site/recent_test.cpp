// The newest changes: their order and bound, and the page and the Atom feed
// made of them, the feed read back with an XML parser.
#include <expat.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "site/recent_changes.hpp"
#include "site/recent_page.hpp"
#include "site/xml_text.hpp"
#include "support/records.hpp"

namespace quillbook::site {
namespace {

using testing::MakeFile;
using testing::MakeVersion;
using testing::TimeAt;

// The hash names the change: versions of different files that are given the same hash count as one
// change in the lists below.
Version At(std::string hash, std::int64_t seconds, std::string message = "change", std::string author = "Alice") {
  return MakeVersion("text", std::move(hash), std::move(author), std::move(message), TimeAt(seconds));
}

std::vector<std::string> Hashes(const std::vector<RecentChange>& changes) {
  std::vector<std::string> out;
  for (const RecentChange& c : changes) out.push_back(c.hash);
  return out;
}

TEST(RecentChanges, NewestFirstWithThePagesEachChanged) {
  const std::vector<File> files = {
      MakeFile("a.md", {At("c1", 100), At("c3", 300)}), MakeFile("docs/b.md", {At("c2", 200), At("c3", 300)}),
      MakeFile("img/x.png", {At("c4", 400)}),  // not a page: its change is not listed
      MakeFile("c.md", {At("c0", 300)}),       // the same instant as c3: ordered by hash
  };
  const auto changes = RecentChanges(files);
  // c0 and c3 share the second 300, so the hash decides between them. c3 stands in two files but
  // is listed once, with both as its pages.
  EXPECT_EQ(Hashes(changes), (std::vector<std::string>{"c0", "c3", "c2", "c1"}));
  ASSERT_EQ(changes[1].pages.size(), 2u);
  EXPECT_EQ(changes[1].pages[0].path, "a.md");
  EXPECT_EQ(changes[1].pages[1].path, "docs/b.md");
  // The link leads to the page as this change left it, not to the latest one.
  EXPECT_EQ(changes[1].pages[1].link, "./docs/b_c3.html");
  EXPECT_EQ(changes[1].title, "change");
  EXPECT_EQ(changes[1].date.seconds, 300);
}

TEST(RecentChanges, BoundedInChangesAndInPagesPerChange) {
  std::vector<File> files;
  // 300 changes of one page, and one change of 70 pages, the newest.
  std::vector<Version> many;
  // Hash and time carry the same number, from h1000 at 1000 up to h1299 at 1299, so a hash tells
  // its place in the order.
  for (int i = 0; i < 300; ++i) many.push_back(At("h" + std::to_string(1000 + i), 1000 + i));
  files.push_back(MakeFile("log.md", std::move(many)));
  for (int p = 0; p < 70; ++p) files.push_back(MakeFile("p" + std::to_string(p) + ".md", {At("big", 5000)}));
  const auto changes = RecentChanges(files);
  ASSERT_EQ(changes.size(), kRecentCommits);
  EXPECT_GE(kRecentCommits, 50u);
  EXPECT_EQ(changes[0].hash, "big");
  EXPECT_EQ(changes[0].pages.size(), kRecentPagesPerCommit);
  EXPECT_EQ(changes[0].morePages, 70 - kRecentPagesPerCommit);
  EXPECT_EQ(changes[1].hash, "h1299");
  // "big" takes one place and the rest run down from h1299: with a limit of 50 that is 49 of them,
  // ending at h1251.
  EXPECT_EQ(changes.back().hash, "h" + std::to_string(1299 - kRecentCommits + 2));
}

TEST(RecentChanges, MessageTitleAndShortening) {
  // Only the first line counts: when it is empty the placeholder is used, even if a second line
  // has text.
  const struct {
    std::string message, title;
  } cases[] = {
      {"First line\n\nbody", "First line"},
      {"  padded  \n", "padded"},
      {"", "(ohne Beschreibung)"},
      {"\nsecond", "(ohne Beschreibung)"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageTitle(c.message), c.title) << c.message;
  // Cut on a character boundary: "ä" is two bytes and is not split.
  EXPECT_EQ(Shortened("aää", 4), "aä…");
  EXPECT_EQ(Shortened("abc", 3), "abc");
  // The 3 is for the ellipsis, three bytes in UTF-8, which is added after the cut at 200.
  EXPECT_LE(MessageTitle(std::string(10000, 'x')).size(), 200u + 3);
}

TEST(XmlText, EscapesAndReplacesWhatXmlDoesNotAllow) {
  // Tab and newline are allowed in XML and stay; NUL and escape are not and become U+FFFD. A lone
  // lead byte is replaced without the "(" after it, and U+FFFF is well-formed UTF-8 but no XML
  // character.
  const struct {
    std::string in, out;
  } cases[] = {
      {"a&b<c>\"'", "a&amp;b&lt;c&gt;&quot;&apos;"},
      {"tab\tline\n", "tab\tline\n"},
      {std::string("nul\0esc\x1b", 8), "nul\uFFFDesc\uFFFD"},
      {"broken \xC3(", "broken \uFFFD("},
      {"\xEF\xBF\xBF", "\uFFFD"},
      {"Grüße €", "Grüße €"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlText(c.in), c.out) << c.in;
}

// ---- The feed read back

/// An element of a parsed document: name, attributes, text, children.
struct Node {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::string text;
  // Held by pointer so that a node keeps its address when the list grows; `parent` and Parsed::at
  // rely on that.
  std::vector<std::unique_ptr<Node>> children;
  Node* parent = nullptr;

  std::vector<const Node*> All(std::string_view child) const {
    std::vector<const Node*> out;
    for (const auto& c : children) {
      if (c->name == child) out.push_back(c.get());
    }
    return out;
  }
  // Null for several matches as well as for none, so a check against null also proves that the
  // element is not doubled.
  const Node* One(std::string_view child) const {
    const auto all = All(child);
    return all.size() == 1 ? all[0] : nullptr;
  }
};

struct Parsed {
  Node root;
  // The element open at the moment. It points into this object and a move does not adjust it, so
  // it has no use once Parse has returned.
  Node* at = &root;
  std::string error;  ///< empty: well-formed
};

/// Parses `xml` with expat (namespaces resolved, names as "<uri> <local>").
Parsed Parse(const std::string& xml) {
  Parsed p;
  XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
  // Expat takes plain function pointers, so the handlers can capture nothing and reach p through
  // this pointer.
  XML_SetUserData(parser, &p);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attrs) {
        auto* p = static_cast<Parsed*>(data);
        auto node = std::make_unique<Node>();
        node->name = name;
        // A null-terminated array of names and values in turn. A name without a prefix carries no
        // namespace, so "rel" is the whole key.
        for (int i = 0; attrs[i]; i += 2) node->attrs[attrs[i]] = attrs[i + 1];
        node->parent = p->at;
        p->at->children.push_back(std::move(node));
        p->at = p->at->children.back().get();
      },
      [](void* data, const XML_Char*) {
        auto* p = static_cast<Parsed*>(data);
        // Expat reports a mismatched end tag as an error instead of calling this, so `at` does not
        // climb above the root.
        p->at = p->at->parent;
      });
  // Expat may deliver one text in several pieces, each without a closing zero, hence the append
  // with a length.
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
    static_cast<Parsed*>(data)->at->text.append(s, static_cast<std::size_t>(len));
  });
  // The 1 marks the last piece of input, so a document that breaks off counts as an error.
  if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR) {
    // The message and the line have to be read before the parser is freed.
    p.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return p;
}

// The space at the end is the separator chosen in Parse, so kAtom + "feed" is the name exactly as
// expat reports it.
const std::string kAtom = "http://www.w3.org/2005/Atom ";

bool IsUtcDate(const std::string& s) {
  // The length is tested first, which keeps the indexes after it in range. This checks the form,
  // as in "2024-04-01T19:33:20Z", not the calendar.
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
    return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// A history whose messages, names and paths hold everything that breaks markup.
std::vector<File> HostileHistory() {
  // Change c1 stands in two files with different messages and authors; the tests expect those of
  // the first file, so the order here matters. By time the changes run c2, c1, c3.
  return {
      MakeFile("a&b/<i>.md", {At("c1", 1709968530, "<script>alert(1)</script> & \x1b[31m", "Eve \"<x>\"")}),
      MakeFile("Start.md", {At("c1", 1709968530), At("c2", 1712000000, "Zwei\nund mehr", "")}),
      MakeFile("bin\xff.md", {At("c3", 1600000000, "bad \xC3 bytes", "N\xE9")}),
  };
}

TEST(RecentFeed, IsWellFormedAtomWithEveryRequiredElement) {
  const auto files = HostileHistory();
  const RecentView view = ViewOf(files, true, "./Start.html");
  const Parsed doc = Parse(RecentChangesFeed(view));
  ASSERT_EQ(doc.error, "");
  const Node* feed = doc.root.One(kAtom + "feed");
  ASSERT_NE(feed, nullptr);
  ASSERT_NE(feed->One(kAtom + "id"), nullptr);
  EXPECT_TRUE(feed->One(kAtom + "id")->text.starts_with("urn:uuid:"));
  ASSERT_NE(feed->One(kAtom + "title"), nullptr);
  EXPECT_EQ(feed->One(kAtom + "title")->text, "Letzte Änderungen – Mein Wiki");
  ASSERT_NE(feed->One(kAtom + "updated"), nullptr);
  EXPECT_EQ(feed->One(kAtom + "updated")->text, "2024-04-01T19:33:20Z");  // the newest change's date

  const auto entries = feed->All(kAtom + "entry");
  ASSERT_EQ(entries.size(), 3u);
  std::vector<std::string> ids, titles;
  for (const Node* e : entries) {
    for (const char* required : {"id", "title", "updated", "author"}) {
      ASSERT_NE(e->One(kAtom + required), nullptr) << required;
    }
    EXPECT_TRUE(IsUtcDate(e->One(kAtom + "updated")->text)) << e->One(kAtom + "updated")->text;
    ASSERT_NE(e->One(kAtom + "author")->One(kAtom + "name"), nullptr);
    EXPECT_FALSE(e->One(kAtom + "author")->One(kAtom + "name")->text.empty());
    const auto links = e->All(kAtom + "link");
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links[0]->attrs.at("rel"), "alternate");
    ids.push_back(e->One(kAtom + "id")->text);
    titles.push_back(e->One(kAtom + "title")->text);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(titles[0], "Zwei");
  EXPECT_EQ(titles[1], "<script>alert(1)</script> & \uFFFD[31m");  // text again after parsing, nothing else
  EXPECT_EQ(entries[1]->One(kAtom + "author")->One(kAtom + "name")->text, "Eve \"<x>\"");
  // The first change's pages, each linking its version, the names encoded.
  const auto links = entries[1]->All(kAtom + "link");
  ASSERT_EQ(links.size(), 2u);
  // Only the angle brackets are percent-encoded. The ampersand was escaped for XML and the parser
  // has undone that; in the page, searched as raw text, it is still &amp;.
  EXPECT_EQ(links[0]->attrs.at("href"), "./a&b/%3ci%3e_c1.html");
  EXPECT_EQ(links[1]->attrs.at("href"), "./Start_c1.html");
}

TEST(RecentFeed, WithoutHistoryIsAFeedWithoutEntries) {
  const auto files = HostileHistory();
  // The same versions go in as before; the false flag alone keeps the entries out.
  const Parsed doc = Parse(RecentChangesFeed(ViewOf(files, false, "")));
  ASSERT_EQ(doc.error, "");
  const Node* feed = doc.root.One(kAtom + "feed");
  ASSERT_NE(feed, nullptr);
  EXPECT_TRUE(feed->All(kAtom + "entry").empty());
  // Atom requires this date even when there is no change to take it from.
  EXPECT_TRUE(IsUtcDate(feed->One(kAtom + "updated")->text));
}

TEST(RecentPage, ListsTheChangesEscapedWithLinksToTheirVersions) {
  const auto files = HostileHistory();
  const std::string page = RecentChangesPage(ViewOf(files, true, "./Start.html"));
  EXPECT_NE(page.find("<title>Letzte Änderungen – Mein Wiki</title>"), std::string::npos);
  EXPECT_NE(page.find("<link rel=\"alternate\" type=\"application/atom+xml\""), std::string::npos);
  // Searching the whole page works because it has no script of its own: a hit could come only from
  // the message.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<x>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp;"), std::string::npos);
  EXPECT_NE(page.find("href=\"./a&amp;b/%3ci%3e_c1.html\""), std::string::npos);
  EXPECT_NE(page.find("href=\"./Start_c2.html\""), std::string::npos);
  EXPECT_NE(page.find("from (unbekannt) at"), std::string::npos);
  // Newest first.
  EXPECT_LT(page.find("Zwei"), page.find("alert"));
  EXPECT_LT(page.find("alert"), page.find("bad "));
}

TEST(RecentPage, WithoutHistorySaysSo) {
  const auto files = HostileHistory();
  const std::string page = RecentChangesPage(ViewOf(files, false, ""));
  EXPECT_NE(page.find("id=\"changes-none\""), std::string::npos);
  EXPECT_NE(page.find("ohne seine Git-Historie"), std::string::npos);
  EXPECT_EQ(page.find("<ol id=\"changes\""), std::string::npos);
}

TEST(RecentPage, StaysBoundedWhateverTheHistory) {
  // 200 changes of 200 pages each, the newest 60 with messages and names of 100 kB.
  std::vector<File> files;
  const std::string huge(100000, 'm');
  for (int p = 0; p < 200; ++p) {
    std::vector<Version> versions;
    for (int c = 0; c < 200; ++c) {
      // The first file carries the huge texts, since a change shared by several files shows the
      // first one's message and author. Of the times 0 to 199, those from 140 on are the 60
      // newest.
      const bool big = p == 0 && c >= 140;
      versions.push_back(At("c" + std::to_string(c), c, big ? huge : "m", big ? huge : "a"));
    }
    files.push_back(MakeFile("p" + std::to_string(p) + ".md", std::move(versions)));
  }
  const RecentView view = ViewOf(files, true, "");
  // That is 4,000 bytes for each change listed, or 200,000 at a limit of 50. A single uncut
  // message of 100,000 bytes in each would go far beyond it.
  EXPECT_LT(RecentChangesPage(view).size(), 200'000u * kRecentCommits / 50);
  EXPECT_LT(RecentChangesFeed(view).size(), 400'000u * kRecentCommits / 50);
}

}  // namespace
}  // namespace quillbook::site
