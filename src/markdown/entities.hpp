// Entity and numeric character references (the HTML5 table of named references).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillbook::markdown::detail {

/// The characters of the named reference `name` (with its trailing ";", e.g. "amp;");
/// empty when HTML5 has no such name.
std::string_view LookupEntity(std::string_view name);

/// A decoded reference: its characters, in static storage or in `buf`.
struct EntityValue {
  std::string_view text;  ///< the characters the reference stands for
  char buf[4];            ///< storage for a numeric reference's UTF-8 form
};

/// Matches a reference ("&name;", "&#123;", "&#x1F;") starting at `pos`, which holds "&".
/// On success returns its length and fills `value`; returns 0 when there is none.
/// Numeric references to 0, surrogates or beyond U+10FFFF give U+FFFD.
std::size_t MatchEntity(std::string_view text, std::size_t pos, EntityValue& value);

/// Appends `text` with its entity and numeric references decoded (backslashes stay).
void AppendEntitiesDecoded(std::string_view text, std::string& out);

}  // namespace quillbook::markdown::detail
