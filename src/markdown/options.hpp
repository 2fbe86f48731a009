// Settings of one Markdown conversion.
#pragma once

namespace quillbook::markdown {

/// Renderer and dialect settings; the pages use the defaults.
struct Options {
  bool hard_wraps = true;  ///< every line end inside block text becomes <br>
  bool xhtml = false;      ///< write <br />, <hr />, <img ... /> instead of HTML forms
  bool unsafe = true;      ///< copy raw HTML and keep every link destination
  bool extensions = true;  ///< tables, strikethrough, task lists, extended autolinks, footnotes, definition lists
};

}  // namespace quillbook::markdown
