// The body of the "Änderungen" panel: changes as escaped HTML, or the
// sentence that says why none are listed.
#include "site/changes_view.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillbook::site {
namespace {

// When the call fails, the check reports the error's text and an empty string comes back, so the
// caller's comparison still runs and fails too instead of reading a missing value.
std::string Html(std::string_view before, std::string_view after) {
  auto html = ChangesHtml(before, after);
  EXPECT_TRUE(html.has_value()) << (html ? "" : html.error().text());
  return html.value_or("");
}

TEST(ChangesHtml, MarksWordsAndEscapesEveryText) {
  // The input's "&amp;" is plain text here, so its ampersand is escaped again to "&amp;amp;". Just
  // the words b and i are marked as changed; the angle brackets around them are common to both
  // sides and stay outside the marks.
  EXPECT_EQ(Html("a <b>&amp;</b> \"x\"\n", "a <i>&amp;</i> 'x'+\n"),
            "<p class=\"diff-at\">Zeile 1</p><pre class=\"diff\">\n"
            "a &lt;<del>b</del><ins>i</ins>&gt;&amp;amp;&lt;/<del>b</del><ins>i</ins>&gt; "
            "<del>&#34;x&#34;</del><ins>&#39;x&#39;&#43;</ins>\n</pre>");
  // A script in the text stays text.
  EXPECT_EQ(Html("", "<script>alert(1)</script>"),
            "<p class=\"diff-at\">Zeile 1</p><pre class=\"diff\">\n"
            "<ins>&lt;script&gt;alert(1)&lt;/script&gt;</ins></pre>");
}

TEST(ChangesHtml, SaysWhyNothingIsListed) {
  EXPECT_EQ(Html("a\n", "a\n"), "<p class=\"diff-note\">Der Text dieser Version gleicht dem der vorigen.</p>");
  EXPECT_EQ(Html("a\n", "a\r\n"), "<p class=\"diff-note\">Diese Version ändert nur die Zeilenenden.</p>");
  // (1 << 20) + 1 is 1048577 bytes, one more than 1 MiB; the other side is a single byte, so one
  // oversized version is enough.
  EXPECT_EQ(Html(std::string((1 << 20) + 1, 'a'), "b"),
            "<p class=\"diff-note\">Die Änderungen werden nicht angezeigt: eine der beiden Versionen ist größer "
            "als 1 MiB.</p>");
}

TEST(ChangesHtml, SaysWhenLinesStandWholeOrChangesAreLeftOut) {
  const std::string longLine(40 << 10, 'a');
  const std::string whole = Html(longLine + " b\n", longLine + " c\n");
  // rfind with position 0 can match at index 0 alone, which makes this a check that the note comes
  // first.
  EXPECT_EQ(whole.rfind("<p class=\"diff-note\">Änderungen, die für den Vergleich Wort für Wort zu groß sind, "
                        "erscheinen als ganze Zeilen.</p>",
                        0),
            0u);
  EXPECT_NE(whole.find("<del>" + longLine + " b\n</del><ins>" + longLine + " c\n</ins>"), std::string::npos);

  std::string before, after;
  // Each round adds 109 to 112 bytes, about 447 kB per side, so the 1 MiB input limit is not what
  // cuts the list. Seven equal blank lines separate the changed lines.
  for (int i = 0; i < 4000; ++i) {
    before += std::string(100, 'x') + std::to_string(i) + "\n\n\n\n\n\n\n\n";
    after += std::string(100, 'y') + std::to_string(i) + "\n\n\n\n\n\n\n\n";
  }
  const std::string cut = Html(before, after);
  EXPECT_LT(cut.size(), std::size_t{1} << 20);
  const std::string note = "<p class=\"diff-note\">Weitere Änderungen werden nicht angezeigt.</p>";
  EXPECT_EQ(cut.substr(cut.size() - note.size()), note);
}

}  // namespace
}  // namespace quillbook::site
