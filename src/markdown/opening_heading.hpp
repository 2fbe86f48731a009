// The level-1 heading a Markdown body opens with, as plain text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillbook::markdown {

/// A heading at the start of a body.
struct OpeningHeading {
  std::string text;     ///< its inline content reduced to text (markup dropped, alt texts kept)
  std::size_t end = 0;  ///< offset in the body of the line break that ends the heading's last line
};

/// The level-1 heading (ATX "# Title" or a setext paragraph underlined with
/// "=") that `body` starts with, after blank lines; nothing when the body
/// starts otherwise or the heading's text is empty. The heading is read on
/// its own: a reference link to a definition further down stays as written.
std::optional<OpeningHeading> FindOpeningHeading(std::string_view body);

}  // namespace quillbook::markdown
