// The menu's HTML for any folder path, from a program compiled once per tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "site/layout.hpp"
#include "site/menu.hpp"

namespace quillbook::site {

/// The whole menu as static bytes interleaved with the few values that depend
/// on the page's folder path (each folder's marker and hidden class).
class MenuProgram {
 public:
  /// Compiles the menu of `root` (which must outlive the program) from the
  /// node pieces. Iterative: the folder depth comes from the input.
  static MenuProgram Compile(const MenuItem& root, const LayoutPieces& pieces);

  /// The menu for a page whose folder elements are `folders` (GetFolders()).
  std::string Render(const std::vector<std::string_view>& folders) const;

 private:
  /// One step: copy static bytes, or write a folder's marker or hidden class.
  struct Op {
    enum Kind : unsigned char { kText, kMarker, kHidden };
    Kind kind = kText;
    std::size_t begin = 0;             ///< kText: offset into text_
    std::size_t size = 0;              ///< kText: byte count
    const MenuItem* folder = nullptr;  ///< kMarker, kHidden: the folder whose state decides
  };

  void EmitText(std::string_view text);
  std::size_t EmitFolder(const std::vector<Piece>& ps, std::size_t from, const MenuItem& folder);

  std::string text_;       ///< all static bytes, in order
  std::vector<Op> ops_;    ///< the program
  std::string marker_[2];  ///< escaped folder markers: [0] closed, [1] open
  std::string hidden_[2];  ///< escaped hidden classes: [0] closed, [1] open
};

/// A folder path cut at every "/", as File::GetFolders() cuts GetFolder().
std::vector<std::string_view> FolderElements(std::string_view folder);

}  // namespace quillbook::site
