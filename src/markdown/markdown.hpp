// Markdown to HTML: the converter's public entry points.
#pragma once

#include <string>
#include <string_view>

#include "markdown/options.hpp"
#include "model/version.hpp"
#include "util/error.hpp"

namespace quillbook {

namespace markdown {
/// Converts `input` and appends the HTML fragment to `out`.
void Render(std::string_view input, const Options& options, std::string& out);
}  // namespace markdown

/// The HTML fragment of a version's body with the pages' settings; an error
/// wrapping ErrCantParseMarkdownToHTML when the conversion fails.
Result<std::string> GetHTMLContent(const Version& version);

}  // namespace quillbook
