// The header block at the top of a Markdown file: the wiki's "key: value" lines
// closed by a line "---", or YAML front matter between two such lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/version.hpp"

namespace quillbook::front_matter {

/// The menu position of a page whose header block gives no usable "order".
inline constexpr std::int64_t kDefaultPosition = 1500;
/// The menu position of a record without versions (the menu's folders).
inline constexpr std::int64_t kNoVersionPosition = 1000;

/// Which header block a content opens with.
enum class Form {
  None,  ///< no header block: the whole content is the body
  Wiki,  ///< "key: value" lines, then the first line "---"
  Yaml,  ///< a first line "---", the entries, a line "---" or "..."
};

/// A content divided into header block and body.
struct Division {
  Form form = Form::None;
  std::string_view header;  ///< the entry lines; empty without a header block
  std::string_view body;    ///< from the line break that ends the closing line; the whole content without a block
  bool found() const { return form != Form::None; }
};

/// Divides `content`. A first line "---" opens YAML front matter when a later
/// line "---" or "..." closes it. Otherwise the content divides at its first
/// line "---" when every non-blank line before it holds a ":". A delimiter
/// line may end in blanks and a carriage return. A byte order mark at the
/// start stands before either form.
Division Divide(std::string_view content);
/// The entries of a content's header block; the last line with a key wins.
Headers ParseHeaders(std::string_view content);
/// Looks up `name` in the header block of `content` without building a map.
std::optional<std::string_view> FindHeader(std::string_view content, std::string_view name);
/// An optional sign and one or more ASCII digits within the signed 64-bit range.
std::optional<std::int64_t> ParseInt(std::string_view text);

/// What a page takes from its header block, read in one pass.
struct Head {
  Form form = Form::None;
  std::optional<std::string_view> title;     ///< the "title" entry, even when empty; unset without one
  std::int64_t position = kDefaultPosition;  ///< the "order" entry when it is an integer
  std::string_view body;                     ///< as Division::body
};

/// The header block of `content` read once: title, menu position and body.
Head ReadHead(std::string_view content);

}  // namespace quillbook::front_matter
