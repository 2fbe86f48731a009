// The header block at the top of a Markdown file: "key: value" lines closed by "---".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/version.hpp"

namespace quillbook::front_matter {

/// A content divided at its first "---".
struct Division {
  bool found = false;       ///< false: no "---"; no headers, the whole content is the body
  std::string_view header;  ///< the text before the first "---"; empty when not found
  std::string_view body;    ///< the text after it; the whole content when not found
};

/// Divides `content` at its first "---".
Division Divide(std::string_view content);
/// The entries of a content's header block; the last line with a key wins.
Headers ParseHeaders(std::string_view content);
/// Looks up `name` in the header block of `content` without building a map.
std::optional<std::string_view> FindHeader(std::string_view content, std::string_view name);
/// An optional sign and one or more ASCII digits within the signed 64-bit range.
std::optional<std::int64_t> ParseInt(std::string_view text);

}  // namespace quillbook::front_matter
