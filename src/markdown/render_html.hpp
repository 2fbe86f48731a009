// The HTML renderer: writes a parsed document (blocks and inlines) as an HTML fragment.
#pragma once

#include <string>
#include <vector>

#include "markdown/node.hpp"
#include "markdown/options.hpp"

namespace quillbook::markdown {

/// Appends the HTML of `doc` to `out`. Footnote definitions leave the flow and
/// form one section at the end, numbered by first reference.
void RenderHtml(Document& doc, const Options& options, std::string& out);

/// Numbers the footnotes of `doc` in the order of their first reference (the
/// body first, then the referenced footnotes in number order) and counts each
/// footnote's references. Returns the referenced definitions in number order.
std::vector<Node*> NumberFootnotes(Document& doc);

}  // namespace quillbook::markdown
