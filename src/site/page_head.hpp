// What a page shows of its version's content: the title, the menu position
// and the part that becomes the page's content, read once per version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/file.hpp"
#include "util/error.hpp"

namespace quillbook::site {

/// The heading, menu position and content part of one version.
struct PageHead {
  std::string title;          ///< the page's heading and menu entry
  std::int64_t position = 0;  ///< the menu position
  std::string_view body;      ///< the Markdown the page converts (a view into the content)
};

/// Reads `content`, the bytes of a version of a file whose base name is
/// `baseName`: the header block's "title" (even when empty); without any
/// header block, the level-1 heading the body opens with, which then leaves
/// the body; else the base name. The position is the header block's "order",
/// by default 1500.
PageHead ReadPageHead(std::string_view content, std::string_view baseName);

/// The title of `file`: its last version's page heading.
std::string GetTitle(const File& file);

/// The HTML fragment of a version's page content; an error wrapping
/// ErrCantParseMarkdownToHTML when the conversion fails.
Result<std::string> GetHTMLContent(const Version& version);

}  // namespace quillbook::site
