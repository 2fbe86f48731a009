// Text helpers shared by the readers and the argument parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillbook::text {

/// Trims Unicode white space (the White_Space property) from both ends.
std::string_view TrimSpace(std::string_view text);

/// Decodes the UTF-8 character at text[i] (i < text.size()) and advances `i`
/// past it; an invalid or cut-off sequence is U+FFFD and advances by one byte,
/// as a decoder that resynchronises at every byte does.
std::int32_t NextCodePoint(std::string_view text, std::size_t& i);

/// Appends the UTF-8 form of the code point `cp` to `out`.
void AppendCodePoint(std::string& out, std::int32_t cp);

}  // namespace quillbook::text
