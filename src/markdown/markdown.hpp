// Markdown to HTML: the converter's public entry points.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "markdown/options.hpp"
#include "util/error.hpp"

namespace quillbook {

namespace markdown {
/// Converts `input` and appends the HTML fragment to `out`.
void Render(std::string_view input, const Options& options, std::string& out);

/// Receives the HTML fragment in pieces, in order; each piece is final.
using HtmlSink = std::function<void(std::string_view)>;

/// Converts `input` and hands the HTML fragment to `sink` in pieces of about
/// `piece` bytes or more (a block is never split; the last piece may be
/// shorter). One buffer is reused for the pieces, so the fragment is never
/// held whole: the same bytes as Render.
void RenderInPieces(std::string_view input, const Options& options, const HtmlSink& sink,
                    std::size_t piece = 128 * 1024);

/// The HTML fragment of a page body with the pages' settings; an error
/// wrapping ErrCantParseMarkdownToHTML when the conversion fails. Headings
/// carry ids, never one of `reservedIds`; with `headingLinkLabel`, h2 to h4
/// end in a link to themselves with that label. Links to folders of
/// `folderLinks` point at their pages. With `headings`, every heading with an
/// id is appended there.
Result<std::string> ToPageHTML(std::string_view body, std::span<const std::string_view> reservedIds = {},
                               std::string_view headingLinkLabel = {}, const FolderLinks& folderLinks = {},
                               std::vector<HeadingEntry>* headings = nullptr);
}  // namespace markdown

}  // namespace quillbook
