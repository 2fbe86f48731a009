// The words of the search index's fields, split and folded exactly as the
// browser's search library does it on a query, so that what a reader types
// meets what was indexed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbook::site {

/// Splits one field of a page into words and folds them as the library does:
/// pieces between runs of line ends, Unicode separators (Z*) and punctuation
/// (P*), each lower-cased by the full Unicode mapping (as JavaScript's
/// toLowerCase). `length` becomes the field's length as the library counts it,
/// its distinct words before folding, an empty piece included; `terms` gets
/// each folded word with its count (the postings), in no particular order.
void PrepareField(std::string_view text, std::uint32_t& length,
                  std::vector<std::pair<std::string, std::uint32_t>>& terms);

}  // namespace quillbook::site
