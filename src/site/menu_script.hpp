// The menu of the compact form as one script for the whole site.
#pragma once

#include <string>
#include <string_view>

#include "site/menu_html.hpp"

namespace quillbook::site {

/// The script that writes the menu of `menu` into a page of the compact form,
/// with the page's folders open and its entry marked with `mark`: the
/// embedded code (layout/src/menu.js) called with the program's pieces.
std::string MenuScript(const MenuProgram& menu, std::string_view mark);

/// `text` as a single-quoted script string, quotes included: the quote, the
/// backslash, control characters and the two line separators escaped, every
/// other byte kept (the script is a file of its own, never inline).
void AppendScriptLiteral(std::string& out, std::string_view text);

}  // namespace quillbook::site
