// Unicode case mappings of menu texts: folder title-casing and sort keys.
#pragma once

#include <string>
#include <string_view>

namespace quillbook::site {

/// Replaces the first character of every word by its simple title-case form;
/// nothing else changes. A word starts at the beginning and after a separator:
/// an ASCII character other than letters, digits and "_", or a non-ASCII white
/// space. Bytes that are not valid UTF-8 become U+FFFD.
std::string TitleCase(std::string_view text);

/// Every character by its simple lower-case mapping; invalid bytes become U+FFFD.
std::string SimpleLower(std::string_view text);

}  // namespace quillbook::site
