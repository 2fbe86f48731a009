// Strikethrough (extension): text between runs of one or two "~". Runs of "~" are scanned and
// paired by the emphasis procedure; these are the rules that differ from "*".
#include "markdown/inline_parser.hpp"

namespace quillbook::markdown::detail {

// Runs of three or more tildes never strike through; they stay literal.
bool InlineParser::StrikethroughRunUsable(std::uint32_t length) { return length <= 2; }

// A closing run pairs only with an opening run of the same length ("~a~~" stays literal).
bool InlineParser::StrikethroughMatches(const Delimiter& opener, const Delimiter& closer) {
  return opener.orig_length_mod3 == closer.orig_length_mod3;  // both are 1 or 2
}

}  // namespace quillbook::markdown::detail
