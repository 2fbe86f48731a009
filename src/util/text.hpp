// Text helpers shared by the readers and the argument parser.
#pragma once

#include <string_view>

namespace quillbook::text {

/// Trims Unicode white space (the White_Space property) from both ends.
std::string_view TrimSpace(std::string_view text);

}  // namespace quillbook::text
