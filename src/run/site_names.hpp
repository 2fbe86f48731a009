// The names a run writes into the output folder: pages, copies, latest links
// and the few fixed files at the top. The output folder is emptied only when
// everything in it has one of these names (and the matching kind of file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillbook::run {

/// A page or copy name "N_H.E" (or "N_H") taken apart.
struct SiteCopyName {
  std::string_view hash;  ///< H
  bool needs_link;        ///< H is too plain to count alone: only with its latest link beside it
  std::string link;       ///< "N.E" (or "N"): the latest link's name for this file
};

/// `name` read as a page or copy of a run: N, "_", a hash of one of the
/// forms the sources give, and ".E" when the content file's name had a ".".
std::optional<SiteCopyName> ParseSiteCopy(std::string_view name);

/// True when a symbolic link named `name` whose target text is `target` is a
/// latest link as a run makes it: "./" and a page or copy name in the same
/// folder whose link name is `name`.
bool IsLatestLink(std::string_view name, std::string_view target);

/// True for the regular files a run writes at the top of the output folder
/// besides pages and copies (the stylesheet, and the start and search files).
bool IsTopLevelFile(std::string_view name);

/// For the name of a menu file of the compact form at the top ("menu.js",
/// "menu.html", "menu-K.js", "menu-K.html"), the name of its partner, which a
/// run writes with it ("menu.html" for "menu.js" and so on); none otherwise.
std::optional<std::string> MenuPartner(std::string_view name);

/// For the name of a history page of the compact form ("N_history.html" or
/// "N_history-K.html"), the name of the latest link that a run writes beside
/// it ("N.html"); none otherwise.
std::optional<std::string> HistoryOwner(std::string_view name);

}  // namespace quillbook::run
