// The pieces of JSON the search files are written with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillbook::site {

/// Writes `text` as a JSON string, quotes included: quote, backslash, control
/// characters, U+2028 and U+2029 escaped; invalid UTF-8 as U+FFFD.
void AppendJsonString(std::string_view text, std::string& out);

/// Writes `v` in decimal.
void AppendNumber(std::string& out, std::uint64_t v);

/// Writes `v` in the shortest form that reads back as the same double, which
/// is also the form JavaScript prints.
void AppendNumber(std::string& out, double v);

}  // namespace quillbook::site
