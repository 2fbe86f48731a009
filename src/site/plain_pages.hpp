// The plain pages of the compact form, for readers without script: the menu
// of the whole site, and the history of one file. The compact pages also
// take their history list from the file's plain page.
#pragma once

#include <string>
#include <string_view>

namespace quillbook::site {

/// The id of the history list in a plain history page, where the compact
/// pages find its entries.
inline constexpr std::string_view kHistoryListId = "history-list";

/// The plain page of the menu: `menu`, the menu's ready HTML with every
/// folder open (MenuProgram::RenderAllOpen).
std::string PlainMenuPage(std::string_view menu);

/// The plain history page of a file: `entries`, the ready entries of its
/// history list (unmarked), `latest`, the escaped link to its latest page, and
/// `name`, the file's path in the content (unescaped), which its title names.
std::string PlainHistoryPage(std::string_view entries, std::string_view latest, std::string_view name);

}  // namespace quillbook::site
