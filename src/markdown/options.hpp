// Settings of one Markdown conversion.
#pragma once

namespace quillbook::markdown {

/// Renderer and dialect settings; the pages use the defaults, except that
/// they turn on md_links_as_html.
struct Options {
  bool hard_wraps = true;  ///< every line end inside block text becomes <br>
  bool xhtml = false;      ///< write <br />, <hr />, <img ... /> instead of HTML forms
  bool unsafe = true;      ///< copy raw HTML and keep every link destination
  bool extensions = true;  ///< tables, strikethrough, task lists, extended autolinks, footnotes, definition lists
  /// A link to a local file whose path ends in ".md" (no scheme, no host)
  /// points at the page made from it: ".md" becomes ".html", query and
  /// fragment kept. A Markdown file is never published under its own name.
  bool md_links_as_html = false;
};

}  // namespace quillbook::markdown
