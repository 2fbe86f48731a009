/*
 * Walks the menu tree with an explicit stack and maps folder paths to the base name of their
 * README or index page.
 */
#include "site/folder_pages.hpp"

#include <string_view>
#include <vector>

namespace quillbook::site {

markdown::FolderPages FolderPagesOf(const MenuItem& root) {
  markdown::FolderPages pages;
  // Iterative: menus may be thousands of folders deep.
  std::vector<const MenuItem*> pending{&root};
  while (!pending.empty()) {
    const MenuItem* item = pending.back();
    pending.pop_back();
    for (const auto& child : item->Children) {
      if (!child->Page) {
        pending.push_back(child.get());
        continue;
      }
      if (child->File == nullptr) continue;
      const std::string_view name = child->File->Name;
      const std::string_view base = name.substr(name.rfind('/') + 1);  // npos + 1 == 0
      if (base != "README.md" && base != "index.md") continue;
      const std::string folder(child->File->GetFolder());
      // Both accepted names end in three characters to drop, so "docs/README.md" has the base
      // "README.md" and yields "README".
      const std::string page(base.substr(0, base.size() - 3));
      // README.md wins over index.md, whichever comes first.
      auto [it, fresh] = pages.try_emplace(folder, page);
      // try_emplace leaves an existing entry alone, so a later index cannot displace README.
      if (!fresh && page == "README") it->second = page;
    }
  }
  return pages;
}

}  // namespace quillbook::site
