// Fuzzes the comparison of two versions of a text.
//
// Input: two texts separated by the first NUL byte (the rest, NULs included,
// is the second text). Both are compared with limits small enough to be
// reached (with context enough for one hunk) and with the program's own.
//
// Checked:
// - the word diff gives back both texts: its shared and removed pieces are
//   the first, its shared and added pieces the second;
// - a comparison that shows everything (nothing cut) gives back both texts
//   read with LF line ends, from the first line of its one hunk;
// - pieces are never empty, and neighbours differ in their mark.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "diff/compare.hpp"

namespace {

using quillbook::diff::Mark;
using quillbook::diff::Span;

void CheckSpans(const std::vector<Span>& spans) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    QB_CHECK(!spans[i].text.empty());
    if (i > 0) QB_CHECK(spans[i].mark != spans[i - 1].mark);
  }
}

// The text of `spans` without the pieces marked `skip`.
std::string Side(const std::vector<Span>& spans, Mark skip) {
  std::string out;
  for (const Span& s : spans) {
    if (s.mark != skip) out += s.text;
  }
  return out;
}

std::string LineFeeds(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view before = input.substr(0, nul);
  const std::string_view after = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  const auto words = quillbook::diff::DiffWords(before, after);
  QB_CHECK(words.has_value());
  CheckSpans(*words);
  QB_CHECK(Side(*words, Mark::Added) == before);
  QB_CHECK(Side(*words, Mark::Removed) == after);

  quillbook::diff::Limits whole;
  whole.context = std::size_t{1} << 30;
  whole.maxWordBytes = 512;
  whole.maxShownBytes = 2048;
  for (const quillbook::diff::Limits& limits : {whole, quillbook::diff::Limits{}}) {
    const auto compared = quillbook::diff::Compare(before, after, limits);
    QB_CHECK(compared.has_value());
    using Outcome = quillbook::diff::Comparison::Outcome;
    if (compared->outcome == Outcome::TooLarge) continue;
    const std::string old = LineFeeds(before), now = LineFeeds(after);
    QB_CHECK((compared->outcome == Outcome::Changed) == (old != now));
    QB_CHECK(compared->outcome != Outcome::Changed || !compared->hunks.empty());
    for (const auto& hunk : compared->hunks) CheckSpans(hunk.spans);
    if (&limits == &whole && compared->outcome == Outcome::Changed && !compared->cut) {
      QB_CHECK(compared->hunks.size() == 1 && compared->hunks[0].line == 1);
      QB_CHECK(Side(compared->hunks[0].spans, Mark::Added) == old);
      QB_CHECK(Side(compared->hunks[0].spans, Mark::Removed) == now);
    }
  }
  return 0;
}
