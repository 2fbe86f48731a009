// The search index: the parts the browser fetches, each in the library's own
// serialised form, and the script that reads them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "site/search_index.hpp"
#include "site/search_json.hpp"
#include "site_fixture.hpp"
#include "util/text.hpp"

namespace quillbook::site {
namespace {

using site_test::IndexFiles;

TEST(SearchJson, EscapesEverythingAStringCanHold) {
  // Quotes, backslashes and control characters are escaped; the slash and the byte 7f are not, and
  // a backspace takes the numeric form. U+2028 and U+2029 are written as escapes while U+202A
  // stays as it is. Invalid UTF-8 gives one replacement character per bad byte: ED A0 80 gives
  // three, and the valid four-byte character after it is kept. The length is given where a text
  // holds a zero byte.
  const struct {
    std::string text;
    const char* json;
  } rows[] = {
      {"plain </script>", "\"plain </script>\""},
      {"q\" b\\ /", "\"q\\\" b\\\\ /\""},
      {std::string("\x01\x1f\n\r\t\b\x7f", 7), "\"\\u0001\\u001f\\n\\r\\t\\u0008\x7f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xAA", "\"\\u2028|\\u2029|\xE2\x80\xAA\""},
      {"\xFF|\xC3|\xED\xA0\x80|\xF0\x9F\x98\x80",
       "\"\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xF0\x9F\x98\x80\""},
  };
  for (const auto& row : rows) {
    std::string out;
    AppendJsonString(row.text, out);
    EXPECT_EQ(out, row.json) << row.text;
  }
}

// A page's text with the given headings and body.
PageText Text(std::string headings, std::string body) {
  PageText text;
  text.sections[0].text = std::move(body);
  text.sections.push_back({"", std::move(headings), ""});
  return text;
}

// The pages of the library's own toJSON output below; the index is cut small
// so that every kind of file comes in several parts.
IndexBuilder ThreePages() {
  IndexBuilder index({.termPartBytes = 32, .termPartMax = 64, .docsPerBlock = 2, .pageTextBytes = 1024});
  index.Add("Hello World", "/a/Hello.html",
            Text("Intro Setup",
                 "Hello, hello! Say \"hi\" to \xC3\x9Cn\xC3\xAF"
                 "code\xE2\x80\x94"
                 "and \xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3."));
  index.Add("a+b = c", "/b%20c.html", Text("", "\xC4\xB0stanbul; tab\there \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));
  index.Add("Quote \" and \\ back", "/q.html", Text("x", "line\xE2\x80\xA8sep ctrl\x01x end"));
  return index;
}

// Put together again, the parts are what the library's own toJSON writes for
// these pages (its index array in byte order of the terms): an index read
// from them scores exactly as one the library built in the browser.
TEST(SearchIndex, ThePartsAreTheLibrarysOwnSerialisedForm) {
  const auto files = IndexFiles(ThreePages());
  EXPECT_EQ(
      files.at("search-index/index.json"),
      "{\"library\":{\"documentCount\":3,\"nextId\":3,\"documentIds\":{},\"fieldIds\":{\"t\":0,\"h\":1,\"b\":2},"
      "\"fieldLength\":{},\"averageFieldLength\":[2.6666666666666665,1.3333333333333333,5.333333333333333],"
      "\"storedFields\":{},\"dirtCount\":0,\"index\":[],\"serializationVersion\":2},\"words\":[61,97,98,99,101,104,105,"
      "108,113,115,116,119,120,252,959,26085],"
      "\"docsPerBlock\":2}");
  EXPECT_EQ(files.at("search-index/docs/0.json"), "{\"0\":[2,2,9],\"1\":[3,1,3]}");
  EXPECT_EQ(files.at("search-index/docs/1.json"), "{\"2\":[3,1,4]}");

  std::string index;
  std::size_t parts = 0;
  for (const auto& [path, bytes] : files) {
    if (!path.starts_with("search-index/terms/")) continue;
    ++parts;
    ASSERT_TRUE(bytes.starts_with("[[") && bytes.ends_with("]]")) << bytes;
    // Cut before the part would pass 64 bytes, unless it holds one word alone.
    EXPECT_TRUE(bytes.size() <= 64 || bytes.find("]],[") == std::string::npos) << bytes;
    index += (index.empty() ? "" : ",") + bytes.substr(1, bytes.size() - 2);
  }
  EXPECT_GT(parts, 3u);
  // The parts' files are named after their first words, so the map's order of
  // "terms/<name>.json" is not theirs; compare as sets of entries instead.
  const std::string want =
      "[\"=\",{\"0\":{\"1\":1}}],[\"a+b\",{\"0\":{\"1\":1}}],[\"and\",{\"0\":{\"2\":1},\"2\":{\"0\":1}}],[\"back\",{"
      "\"0\":{\"2\":1}}],[\"c\",{\"0\":{\"1\":1}}],[\"ctrl\\u0001x\",{\"2\":{\"2\":1}}],[\"end\",{\"2\":{\"2\":1}}],["
      "\"hello\",{\"0\":{\"0\":1},\"2\":{\"0\":2}}],[\"hi\",{\"2\":{\"0\":1}}],[\"intro\",{\"1\":{\"0\":1}}],[\"i\xCC"
      "\x87stanbul\",{\"2\":{\"1\":1}}],[\"line\",{\"2\":{\"2\":1}}],[\"quote\",{\"0\":{\"2\":1}}],[\"say\",{\"2\":{"
      "\"0\":1}}],[\"sep\",{\"2\":{\"2\":1}}],[\"setup\",{\"1\":{\"0\":1}}],[\"tab\\there\",{\"2\":{\"1\":1}}],[\"to"
      "\",{\"2\":{\"0\":1}}],[\"world\",{\"0\":{\"0\":1}}],[\"x\",{\"1\":{\"2\":1}}],[\"\xC3\xBCn\xC3\xAF"
      "code\",{\"2\":{\"0\":1}}],[\"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82\",{\"2\":{\"0\":1}}],[\"\xE6\x97\xA5\xE6\x9C\xAC"
      "\xE8\xAA\x9E\",{\"2\":{\"1\":1}}]";
  auto entries = [](const std::string& list) {
    std::multiset<std::string> out;
    std::size_t from = 0;
    for (std::size_t at = list.find("}}],[", from);; at = list.find("}}],[", from)) {
      out.insert(list.substr(from, at == std::string::npos ? std::string::npos : at + 3 - from));
      if (at == std::string::npos) break;
      from = at + 4;
    }
    return out;
  };
  EXPECT_EQ(entries(index), entries(want));
}

// Each word is listed once, in the file of its first letter, with the name
// of the part that holds its postings; the head lists the letters.
TEST(SearchIndex, WordsNameThePartOfTheirPostings) {
  const auto files = IndexFiles(ThreePages());
  std::set<std::string> listed;
  std::set<std::uint32_t> letters;
  for (const auto& [path, bytes] : files) {
    if (!path.starts_with("search-index/words/")) continue;
    const std::string letter = path.substr(19, path.size() - 19 - 5);
    letters.insert(static_cast<std::uint32_t>(std::stoul(letter)));
    ASSERT_TRUE(bytes.starts_with("[[\"") && bytes.ends_with("]]")) << bytes;
    // Runs [part, word, ...]: every word begins with the file's letter and
    // stands in the part the run names.
    std::size_t at = 1;
    while (at < bytes.size() - 1) {
      const std::size_t close = bytes.find(']', at);
      ASSERT_NE(close, std::string::npos);
      const std::string run = bytes.substr(at + 1, close - at - 1);
      const std::size_t comma = run.find("\",\"");
      ASSERT_NE(comma, std::string::npos) << run;
      const std::string part = files.at("search-index/terms/" + run.substr(1, comma - 1) + ".json");
      std::size_t from = comma + 2;
      while (from < run.size()) {
        std::size_t to = from + 1;
        while (to < run.size() && !(run[to] == '"' && run[to - 1] != '\\')) ++to;
        const std::string word = run.substr(from, to + 1 - from);
        EXPECT_TRUE(listed.insert(word).second) << word << " twice";
        EXPECT_NE(part.find("[" + word + ",{"), std::string::npos) << word << " not in its part";
        std::size_t i = 1;
        EXPECT_EQ(std::to_string(text::NextCodePoint(word, i)), letter) << word;
        from = to + 2;
      }
      at = close + 2;
    }
  }
  EXPECT_EQ(listed.size(), 23u);  // every word of ThreePages
  std::string list;
  for (const std::uint32_t letter : letters) list += (list.empty() ? "" : ",") + std::to_string(letter);
  EXPECT_NE(files.at("search-index/index.json").find("\"words\":[" + list + "]"), std::string::npos) << list;
}

// Where a part of postings starts is decided by each word alone, and a part
// is named after its first word: one more word changes only the part it
// goes into (and the file of its letter), whatever the parts after it hold.
TEST(SearchIndex, APageChangedRewritesOnlyThePartsOfItsWords) {
  auto build = [](bool changed) {
    IndexBuilder index({.termPartBytes = 256, .termPartMax = 1024, .docsPerBlock = 4, .pageTextBytes = 1024});
    for (int p = 0; p < 40; ++p) {
      std::string body;
      for (int w = 0; w < 30; ++w) body += "w" + std::to_string((p * 7 + w * 13) % 400) + " ";
      if (changed && p == 17) body += "w0 w0 w0 extra";
      index.Add("Page " + std::to_string(p), "/p" + std::to_string(p) + ".html", Text("", body));
    }
    return IndexFiles(index);
  };
  const auto before = build(false), after = build(true);
  std::set<std::string> differ;
  std::size_t terms = 0;
  for (const auto& [path, bytes] : after) {
    terms += path.starts_with("search-index/terms/");
    if (!before.contains(path) || before.at(path) != bytes) differ.insert(path);
  }
  for (const auto& [path, bytes] : before) {
    if (!after.contains(path)) differ.insert(path);
  }
  EXPECT_GT(terms, 10u);
  std::set<std::string> kinds;
  std::size_t changedTerms = 0;
  for (const std::string& path : differ) {
    if (path.starts_with("search-index/terms/"))
      ++changedTerms;
    else
      kinds.insert(path);
  }
  // The record of page 17, its block of lengths, the head, and the file of
  // the letter "e": "extra" is a new word, "w0" an old one in its old part.
  EXPECT_EQ(kinds, (std::set<std::string>{"search-index/pages/17.json", "search-index/docs/4.json",
                                          "search-index/index.json", "search-index/words/101.json"}));
  // The parts that hold "w0" and "extra", and at most the one next to each,
  // where a word's larger entry may move the cut.
  EXPECT_GE(changedTerms, 1u);
  EXPECT_LE(changedTerms, 4u);
}

// A page's record keeps its sections with their ids, up to the limit for the
// texts and the same limit for the headings, never half a character.
TEST(SearchIndex, APageKeepsItsSectionsWithTheirIdsUpToTheLimit) {
  const PageText text = ExtractText(
      "<p>intro</p><h2 id=\"a-b&amp;c\">A &amp; B</h2><p>text</p><h2 id=x>\xC3\xA4\xC3\xB6</h2><p>gone</p>");
  const struct {
    std::size_t limit;
    const char* record;
  } rows[] = {
      {100,
       "{\"t\":\"T\",\"l\":\"/t.html\",\"s\":[[\"\",\"\",\"intro\"],[\"a-b&c\",\"A & B\",\"text\"],[\"x\",\"\xC3\xA4"
       "\xC3\xB6\",\"gone\"]]}"},
      {6,
       "{\"t\":\"T\",\"l\":\"/t.html\",\"s\":[[\"\",\"\",\"intro\"],[\"a-b&c\",\"A & B\",\"t\"],[\"x\",\"\",\"\"]]}"},
      {7,
       "{\"t\":\"T\",\"l\":\"/t.html\",\"s\":[[\"\",\"\",\"intro\"],[\"a-b&c\",\"A & "
       "B\",\"te\"],[\"x\",\"\xC3\xA4\",\"\"]]}"},
      {4, "{\"t\":\"T\",\"l\":\"/t.html\",\"s\":[[\"\",\"\",\"intr\"],[\"a-b&c\",\"A & \",\"\"]]}"},
      {0, "{\"t\":\"T\",\"l\":\"/t.html\",\"s\":[[\"\",\"\",\"\"]]}"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IndexBuilder::Prepare("T", "/t.html", text, {.pageTextBytes = row.limit}).record, row.record)
        << row.limit;
  }
}

TEST(SearchIndex, AnEmptySiteHasOnlyItsHead) {
  const auto files = IndexFiles(IndexBuilder());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.at("search-index/index.json"),
            "{\"library\":{\"documentCount\":0,\"nextId\":0,\"documentIds\":{},\"fieldIds\":{\"t\":0,\"h\":1,\"b\":2},"
            "\"fieldLength\":{},\"averageFieldLength\":[0,0,0],\"storedFields\":{},\"dirtCount\":0,\"index\":[],"
            "\"serializationVersion\":2},\"words\":[],\"docsPerBlock\":1024}");
}

TEST(SearchIndex, InvalidBytesInTitlesAndLinksBecomeReplacementCharacters) {
  IndexBuilder index;
  index.Add("T\xFF", "/x\xC3.html", {});
  const auto files = IndexFiles(index);
  EXPECT_EQ(files.at("search-index/pages/0.json"),
            "{\"t\":\"T\xEF\xBF\xBD\",\"l\":\"/x\xEF\xBF\xBD.html\",\"s\":[[\"\",\"\",\"\"]]}");
  std::string terms;
  for (const auto& [path, bytes] : files) {
    if (path.starts_with("search-index/terms/")) terms += bytes;
  }
  EXPECT_EQ(terms, "[[\"t\xEF\xBF\xBD\",{\"0\":{\"0\":1}}]]");
}

TEST(SearchScript, IsTheCommittedLibraryThenTheSearchOfTheParts) {
  const std::string script = SearchScript();
  EXPECT_EQ(script.rfind("/*! MiniSearch 7.2.0", 0), 0u);
  EXPECT_NE(script.find("loadJS"), std::string::npos);
  EXPECT_NE(script.find("'/" + std::string(kSearchFolder) + "/'"), std::string::npos);
}

}  // namespace
}  // namespace quillbook::site
