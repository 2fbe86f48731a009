// The names of the compact form's own files, chosen so that none takes a name
// the content's output takes.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "model/file.hpp"

namespace quillbook::site {

/// The menu's script and plain page and the page's scripts at the top, and
/// each Markdown file's history page beside its pages. Each is the first
/// attempt (output_names: MenuScriptName, MenuPageName, PageScriptName,
/// HistoryName) whose name no latest link or
/// folder of the content takes; pages and copies never can. The choice
/// depends on the list alone.
class CompactNames {
 public:
  /// The names for the run over `files`; the cost grows with the files and
  /// their folder depth, the memory with the names that clash.
  static CompactNames For(const std::vector<File>& files);

  const std::string& MenuScript() const { return menuScript_; }  ///< "menu.js" unless taken
  const std::string& MenuPage() const { return menuPage_; }      ///< "menu.html" unless taken
  const std::string& PageScript() const { return pageScript_; }  ///< "page.js" unless taken
  /// The history page's name of a Markdown file of the list, in its folder.
  std::string History(const File& file) const;

 private:
  std::string menuScript_;
  std::string menuPage_;
  std::string pageScript_;
  /// The history names that are not the first attempt, by the file's Name.
  std::unordered_map<std::string, std::string> moved_;
};

}  // namespace quillbook::site
