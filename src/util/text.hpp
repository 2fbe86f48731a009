// Text helpers shared by the readers and the argument parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillbook::text {

/// U+FFFD, which stands for every byte that is not part of valid UTF-8.
inline constexpr std::int32_t kReplacementCharacter = 0xFFFD;

/// `c` with A-Z mapped to a-z; every other byte unchanged.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Trims Unicode white space (the White_Space property) from both ends.
std::string_view TrimSpace(std::string_view text);

/// Decodes the UTF-8 character at text[i] (i < text.size()) and advances `i`
/// past it; an invalid or cut-off sequence is U+FFFD and advances by one byte,
/// as a decoder that resynchronises at every byte does.
std::int32_t NextCodePoint(std::string_view text, std::size_t& i);

/// Appends the UTF-8 form of the code point `cp` to `out`.
void AppendCodePoint(std::string& out, std::int32_t cp);

}  // namespace quillbook::text
