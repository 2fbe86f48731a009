// The text the block parser reads, made from a Markdown input.
#pragma once

#include <string>
#include <string_view>

namespace quillbook::markdown {

/// `input` without a byte order mark at its start and with every NUL byte
/// as U+FFFD REPLACEMENT CHARACTER; the replaced text is kept in `storage`,
/// which is touched only when the input holds a NUL byte.
std::string_view ParserInput(std::string_view input, std::string& storage);

}  // namespace quillbook::markdown
