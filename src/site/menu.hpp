// The navigation tree: one folder item per folder, one page item per live Markdown file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/file.hpp"
#include "model/front_matter.hpp"

namespace quillbook::site {

/// One node of the navigation tree: a folder item or a page item (told apart by Page).
struct MenuItem {
  std::string ID;    ///< folder: a version-4-form UUID text derived from its path (FolderIds); page: empty
  std::string Name;  ///< folder: its path element; page: the file's GetTitle()
  std::string Text;  ///< folder: Name title-cased; page: empty
  std::string Link;  ///< page: site-absolute link to the latest page ("/a/b.html"); folder: empty
  /// Page: the file in the list given to GenerateMenu (that list must outlive the
  /// tree and stay unchanged); folder and root: nullptr, the empty record.
  const quillbook::File* File = nullptr;
  std::int64_t Level = 0;  ///< depth: the root's children have Level 0
  /// Page: the last version's "order" header (1500 when missing or not an
  /// integer, 1000 for a file without versions); folder and root: 1000.
  std::int64_t Position = front_matter::kNoVersionPosition;
  /// Folder: its content in menu order; page: always empty. Shared, never copied:
  /// a copy of an item shares its children with the original.
  std::vector<std::shared_ptr<MenuItem>> Children;
  bool Page = false;  ///< true for a page item

  /// The menu position: Position, read with the title from the file's last version.
  std::int64_t GetMenuPosition() const;
};

/// Builds the tree of the live Markdown files (extension exactly "md", not
/// deleted) in list order, then orders it with sortMenu. Returns the root, whose
/// fields are empty except Children. Page items point into `files`.
MenuItem GenerateMenu(const std::vector<File>& files);

/// The first page item the menu shows, in document order (folders opened as
/// they come; a page item's children are never shown); nullptr for a menu
/// without pages.
const MenuItem* FirstPage(const MenuItem& root);

/// Every page item of the menu in that same order (the reading order that
/// "Zurück" and "Weiter" follow).
std::vector<const MenuItem*> PagesInOrder(const MenuItem& root);

/// Orders `input` stably by (menu position, simple-lower-cased Name bytes), and
/// the Children of every item below it the same way; returns the ordered list.
std::vector<std::shared_ptr<MenuItem>> sortMenu(std::vector<std::shared_ptr<MenuItem>> input);

}  // namespace quillbook::site
