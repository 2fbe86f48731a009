/*
 * Turns the result of comparing two versions into German HTML. ChangesHtml either returns one
 * fixed note or builds a block for each hunk, and AppendSpan adds each span of a block. The notes
 * are ready markup and go out as they stand, while text from the versions is escaped on its way
 * in.
 */
#include "site/changes_view.hpp"

#include "diff/compare.hpp"
#include "site/escape.hpp"

namespace quillbook::site {
namespace {

constexpr std::string_view kTooLarge =
    "<p class=\"diff-note\">Die Änderungen werden nicht angezeigt: eine der beiden Versionen ist größer als 1 MiB.</p>";
constexpr std::string_view kSame = "<p class=\"diff-note\">Der Text dieser Version gleicht dem der vorigen.</p>";
constexpr std::string_view kLineEnds = "<p class=\"diff-note\">Diese Version ändert nur die Zeilenenden.</p>";
constexpr std::string_view kWholeLines =
    "<p class=\"diff-note\">Änderungen, die für den Vergleich Wort für Wort zu groß sind, erscheinen als ganze "
    "Zeilen.</p>";
constexpr std::string_view kCut = "<p class=\"diff-note\">Weitere Änderungen werden nicht angezeigt.</p>";

// Unchanged text returns early, so the closing tag below only has to tell Removed from Added. The
// tags are added around the escaped text: a removed "a<b" becomes <del>a&lt;b</del>.
void AppendSpan(std::string& out, const diff::Span& span) {
  switch (span.mark) {
    case diff::Mark::Same: AppendEscapedText(out, span.text); return;
    case diff::Mark::Removed: out += "<del>"; break;
    case diff::Mark::Added: out += "<ins>"; break;
  }
  AppendEscapedText(out, span.text);
  out += span.mark == diff::Mark::Removed ? "</del>" : "</ins>";
}

}  // namespace

Result<std::string> ChangesHtml(std::string_view before, std::string_view after) {
  auto compared = diff::Compare(before, after);
  if (!compared) return Fail(compared.error());
  // Every outcome but Changed ends here with its note alone, and wholeLines, hunks and cut are
  // read only after it.
  switch (compared->outcome) {
    case diff::Comparison::Outcome::TooLarge: return std::string(kTooLarge);
    case diff::Comparison::Outcome::Same: return std::string(kSame);
    case diff::Comparison::Outcome::LineEndsOnly: return std::string(kLineEnds);
    case diff::Comparison::Outcome::Changed: break;
  }
  std::string out;
  // This note comes before the blocks and kCut after them; one result can carry both.
  if (compared->wholeLines) out += kWholeLines;
  for (const diff::Hunk& hunk : compared->hunks) {
    out += "<p class=\"diff-at\">Zeile ";
    out += std::to_string(hunk.line);
    // A line feed right after <pre> is dropped by the parser; this one keeps
    // a hunk that starts with an empty line whole.
    out += "</p><pre class=\"diff\">\n";
    for (const diff::Span& span : hunk.spans) AppendSpan(out, span);
    out += "</pre>";
  }
  if (compared->cut) out += kCut;
  return out;
}

}  // namespace quillbook::site
