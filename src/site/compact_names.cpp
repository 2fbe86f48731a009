#include "site/compact_names.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "site/output_names.hpp"

namespace quillbook::site {
namespace {

// Entries of the output tree by "<folder>/<name>" ("/<name>" at the top).
using Taken = std::unordered_set<std::string>;

std::string Key(std::string_view folder, std::string_view name) {
  std::string key(folder);
  key.push_back('/');
  key.append(name);
  return key;
}

// Enters the names of the content's output that one of our names could
// equal: latest links and folders (a page's or copy's name holds a hash).
void Collect(const File& file, Taken& taken) {
  const std::string_view folder = file.GetFolder();
  // Every folder on the file's path, with the folder that holds it.
  std::size_t start = 0;
  while (!folder.empty() && start <= folder.size()) {
    const std::size_t slash = std::min(folder.find('/', start), folder.size());
    const std::string_view parent = folder.substr(0, start == 0 ? 0 : start - 1);
    const std::string_view element = folder.substr(start, slash - start);
    if (MayBeHistoryName(element) || (start == 0 && MayBeTopName(element))) taken.insert(Key(parent, element));
    start = slash + 1;
  }
  if (file.Versions.empty()) return;
  const std::string link = LatestLinkOf("", file).path.name;
  if (MayBeHistoryName(link) || (folder.empty() && MayBeTopName(link))) taken.insert(Key(folder, link));
}

}  // namespace

CompactNames CompactNames::For(const std::vector<File>& files) {
  Taken taken;
  for (const File& file : files) Collect(file, taken);
  CompactNames names;
  for (unsigned attempt = 1;; ++attempt) {
    names.menuScript_ = MenuScriptName(attempt);
    names.menuPage_ = MenuPageName(attempt);
    names.pageScript_ = PageScriptName(attempt);
    if (!taken.contains(Key("", names.menuScript_)) && !taken.contains(Key("", names.menuPage_)) &&
        !taken.contains(Key("", names.pageScript_))) {
      break;
    }
  }
  for (const File& file : files) {
    if (!file.IsMarkdown() || file.Versions.empty()) continue;
    const std::string_view folder = file.GetFolder();
    if (!taken.contains(Key(folder, HistoryName(file, 1)))) continue;
    // A name tells its file's base name and its attempt, so the names of two
    // files of one folder never meet; only the content's can be in the way.
    for (unsigned attempt = 2;; ++attempt) {
      std::string name = HistoryName(file, attempt);
      if (taken.contains(Key(folder, name))) continue;
      names.moved_.emplace(file.Name, std::move(name));
      break;
    }
  }
  return names;
}

std::string CompactNames::History(const File& file) const {
  if (const auto it = moved_.find(file.Name); it != moved_.end()) return it->second;
  return HistoryName(file, 1);
}

}  // namespace quillbook::site
