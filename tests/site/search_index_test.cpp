// The search index: the parts the browser fetches, each in the library's own
// serialised form, and the script that reads them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "site/search_index.hpp"
#include "site/search_json.hpp"
#include "site_fixture.hpp"

namespace quillbook::site {
namespace {

using site_test::IndexFiles;

TEST(SearchJson, EscapesEverythingAStringCanHold) {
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
  IndexBuilder index({.termPartBytes = 64, .wordPartBytes = 48, .docsPerBlock = 2, .pageTextBytes = 1024});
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
      "\"storedFields\":{},\"dirtCount\":0,\"index\":[],\"serializationVersion\":2},\"words\":[61,101,108,116,959],"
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
  // The parts' files are numbered in order of their words, so the map's order of
  // "terms/N.json" is not theirs; compare as sets of entries instead.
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

// Each word is listed once, with the number of the part that holds its
// postings, in the file of its first letter; one letter's words are never
// split over two files, and the head names each file's first letter.
TEST(SearchIndex, WordsNameThePartOfTheirPostings) {
  const auto files = IndexFiles(ThreePages());
  const std::map<std::string, std::string> want{
      {"search-index/words/0.json", "[[0,\"=\",\"a+b\"],[1,\"and\",\"back\"],[2,\"c\",\"ctrl\\u0001x\"]]"},
      {"search-index/words/1.json", "[[3,\"end\",\"hello\"],[4,\"hi\",\"intro\"],[5,\"i\xCC\x87stanbul\"]]"},
      {"search-index/words/2.json", "[[5,\"line\"],[6,\"quote\",\"say\"],[7,\"sep\",\"setup\"]]"},
      {"search-index/words/3.json",
       "[[8,\"tab\\there\",\"to\"],[9,\"world\",\"x\"],[10,\"\xC3\xBCn\xC3\xAF"
       "code\"]]"},
      {"search-index/words/4.json",
       "[[10,\"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82\"],[11,\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\"]]"},
  };
  std::map<std::string, std::string> words;
  for (const auto& [path, bytes] : files) {
    if (path.starts_with("search-index/words/")) words[path] = bytes;
  }
  EXPECT_EQ(words, want);
  EXPECT_NE(files.at("search-index/index.json").find("\"words\":[61,101,108,116,959]"), std::string::npos);
  EXPECT_EQ(files.at("search-index/terms/5.json"),
            "[[\"i\xCC\x87stanbul\",{\"2\":{\"1\":1}}],[\"line\",{\"2\":{\"2\":1}}]]");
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
  EXPECT_EQ(files.at("search-index/terms/0.json"), "[[\"t\xEF\xBF\xBD\",{\"0\":{\"0\":1}}]]");
}

TEST(SearchScript, IsTheCommittedLibraryThenTheSearchOfTheParts) {
  const std::string script = SearchScript();
  EXPECT_EQ(script.rfind("/*! MiniSearch 7.2.0", 0), 0u);
  EXPECT_NE(script.find("loadJS"), std::string::npos);
  EXPECT_NE(script.find("'/" + std::string(kSearchFolder) + "/'"), std::string::npos);
}

}  // namespace
}  // namespace quillbook::site
