// The search index: the JSON form the library loads, and the library itself.
#include <gtest/gtest.h>

#include <string>

#include "site/search_index.hpp"

namespace quillbook::site {
namespace {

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

// The expected text is what the library's own toJSON writes for these pages
// (its index array put in byte order of the terms): an index written here
// loads and scores exactly as one the library built in the browser.
TEST(SearchIndex, IsTheLibrarysOwnSerialisedForm) {
  IndexBuilder index;
  // The literal is split after some bytes because a hex escape takes in every hex digit that
  // follows, so the c of code or the a of and would join the byte before it.
  index.Add("Hello World", "/a/Hello.html",
            {"Intro Setup",
             "Hello, hello! Say \"hi\" to \xC3\x9Cn\xC3\xAF"
             "code\xE2\x80\x94"
             "and \xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3."});
  index.Add("a+b = c", "/b%20c.html", {"", "\xC4\xB0stanbul; tab\there \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"});
  index.Add("Quote \" and \\ back", "/q.html", {"x", "line\xE2\x80\xA8sep ctrl\x01x end"});
  EXPECT_EQ(index.pages(), 3u);
  // A term maps field to page to count: hello is in field 0 of page 0 once and in field 2 of page
  // 0 twice. Terms are lower-cased by Unicode rules, so the last sigma takes its final form. The
  // average of the first field is (2 + 3 + 3) / 3. Byte order puts the term that starts with i and
  // a combining dot after intro.
  EXPECT_EQ(index.Json(),
            "{\"documentCount\":3,\"nextId\":3,\"documentIds\":{\"0\":0,\"1\":1,\"2\":2},\"fieldIds\":{\""
            "t\":0,\"h\":1,\"b\":2},\"fieldLength\":{\"0\":[2,2,9],\"1\":[3,1,3],\"2\":[3,1,4]},\"average"
            "FieldLength\":[2.6666666666666665,1.3333333333333333,5.333333333333333],\"storedFields\":{\""
            "0\":{\"t\":\"Hello World\",\"l\":\"/a/Hello.html\",\"x\":\"Hello, hello! Say \\\"hi\\\" to \xC3\x9Cn"
            "\xC3\xAF"
            "code\xE2\x80\x94"
            "and \xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.\"},\"1\":{\"t\":\"a+b = c\",\"l\":\"/b%20c.html\",\"x\""
            ":\"\xC4\xB0stanbul; tab\\there \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\"},\"2\":{\"t\":\"Quote "
            "\\\" and \\\\ back\",\"l\":\"/q.html\",\"x\":\"line\\u2028sep ctrl\\u0001x end\"}},\"dirtCou"
            "nt\":0,\"index\":[[\"=\",{\"0\":{\"1\":1}}],[\"a+b\",{\"0\":{\"1\":1}}],[\"and\",{\"0\":{\"2"
            "\":1},\"2\":{\"0\":1}}],[\"back\",{\"0\":{\"2\":1}}],[\"c\",{\"0\":{\"1\":1}}],[\"ctrl\\u000"
            "1x\",{\"2\":{\"2\":1}}],[\"end\",{\"2\":{\"2\":1}}],[\"hello\",{\"0\":{\"0\":1},\"2\":{\"0\""
            ":2}}],[\"hi\",{\"2\":{\"0\":1}}],[\"intro\",{\"1\":{\"0\":1}}],[\"i\xCC\x87stanbul\",{\"2\":"
            "{\"1\":1}}],[\"line\",{\"2\":{\"2\":1}}],[\"quote\",{\"0\":{\"2\":1}}],[\"say\",{\"2\":{\"0\""
            ":1}}],[\"sep\",{\"2\":{\"2\":1}}],[\"setup\",{\"1\":{\"0\":1}}],[\"tab\\there\",{\"2\":{\"1\""
            ":1}}],[\"to\",{\"2\":{\"0\":1}}],[\"world\",{\"0\":{\"0\":1}}],[\"x\",{\"1\":{\"2\":1}}],[\""
            "\xC3\xBCn\xC3\xAF"
            "code\",{\"2\":{\"0\":1}}],[\"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82\",{\"2\":{\"0\":1}}],["
            "\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\""
            ",{\"2\":{\"1\":1}}]],\"serializationVersion\":2}");
}

TEST(SearchIndex, AnEmptySiteStillLoads) {
  // The averages are 0 with no pages, where dividing by the page count would give no number JSON
  // can hold.
  EXPECT_EQ(IndexBuilder().Json(),
            "{\"documentCount\":0,\"nextId\":0,\"documentIds\":{},\"fieldIds\":{\"t\":0,\"h\":1,\"b\":2},"
            "\"fieldLength\":{},\"averageFieldLength\":[0,0,0],\"storedFields\":{},\"dirtCount\":0,"
            "\"index\":[],\"serializationVersion\":2}");
}

TEST(SearchIndex, InvalidBytesInTitlesAndLinksBecomeReplacementCharacters) {
  IndexBuilder index;
  index.Add("T\xFF", "/x\xC3.html", {"", ""});
  const std::string json = index.Json();
  EXPECT_NE(json.find("\"t\":\"T\xEF\xBF\xBD\",\"l\":\"/x\xEF\xBF\xBD.html\""), std::string::npos) << json;
  // The stored title keeps its capital; the term made from it is lower-cased and holds the
  // replacement character too.
  EXPECT_NE(json.find("[\"t\xEF\xBF\xBD\",{\"0\":{\"0\":1}}]"), std::string::npos) << json;
}

TEST(SearchLibrary, IsTheCommittedBrowserBuild) {
  // rfind with position 0 tests the start only, so the banner must be the first bytes. A library
  // update has to change this text, and the serialised form the index is written in must still
  // match.
  EXPECT_EQ(SearchLibraryJs().rfind("/*! MiniSearch 7.2.0", 0), 0u);
  EXPECT_NE(SearchLibraryJs().find("loadJSON"), std::string_view::npos);
}

}  // namespace
}  // namespace quillbook::site
