// The changes between two pieces of text word by word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quillbook::diff {

/// What a piece of the shown text is.
enum class Mark : unsigned char {
  Same,     ///< in both texts
  Removed,  ///< only in the earlier text
  Added,    ///< only in the later text
};

/// A piece of the shown text.
struct Span {
  Mark mark = Mark::Same;
  std::string text;
  bool operator==(const Span&) const = default;
};

/// The tokens of `text`: runs of word bytes (ASCII letters and digits, "_",
/// and every byte from 0x80 on, so a UTF-8 character is never split), runs of
/// blanks (space, tab, CR, form feed, vertical tab), and each other byte
/// (punctuation, "\n", control bytes) alone. Joined, they give `text`.
std::vector<std::string_view> Tokenize(std::string_view text);

/// `before` and `after` as one text with the tokens only one of them has
/// marked: in each stretch between shared tokens the removed ones come first,
/// then the added ones. Shared text between two changes that is no longer
/// than either of them joins them into one change ("Der Hund bellt" to "Die
/// Katze bellt" reads as "Der Hund" removed and "Die Katze" added). Neighbouring
/// pieces of the same mark are merged.
Result<std::vector<Span>> DiffWords(std::string_view before, std::string_view after);

/// Appends `span` to `spans`, merged with the last one when their marks agree.
void Append(std::vector<Span>& spans, Mark mark, std::string_view text);

}  // namespace quillbook::diff
