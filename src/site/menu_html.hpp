// The menu's HTML for any folder path, from a program compiled once per tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "site/layout.hpp"
#include "site/menu.hpp"

namespace quillbook::site {

/// The whole menu as static bytes interleaved with the few values that depend
/// on the page's folder path (each folder's marker and hidden class). The
/// mark of the page shown is left to the page: its place is returned, so one
/// rendering serves every page of a folder.
class MenuProgram {
 public:
  /// Compiles the menu of `root` (which must outlive the program) from the
  /// node pieces. Iterative: the folder depth comes from the input.
  static MenuProgram Compile(const MenuItem& root, const LayoutPieces& pieces);

  /// The menu for a page whose folder elements are `folders` (GetFolders()),
  /// with the place of every page entry's mark, in menu order.
  MarkedHtml Render(const std::vector<std::string_view>& folders) const;

  /// The menu with every folder open and no mark: the plain page of the menu.
  std::string RenderAllOpen() const;

  /// The keys of the folders open on a page whose folder elements are
  /// `folders`: a folder's key stands for its depth and name, the two things
  /// that decide whether it is open, so folders open on the same pages share it.
  std::vector<std::size_t> OpenKeys(const std::vector<std::string_view>& folders) const;

  /// The index into MarkedHtml::marks of the entry of the file named
  /// `fileName`; none when the menu shows no entry for it.
  std::optional<std::size_t> EntryOf(std::string_view fileName) const;

  /// One step: copy static bytes, or write a folder's marker or hidden class.
  struct Op {
    enum Kind : unsigned char { kText, kMarker, kHidden, kMark };
    Kind kind = kText;
    std::size_t begin = 0;             ///< kText: offset into text_
    std::size_t size = 0;              ///< kText: byte count; kMarker, kHidden: the folder's key
    const MenuItem* folder = nullptr;  ///< kMarker, kHidden: the folder whose state decides
  };                                   // kMark: the place of the next page entry's mark

  /// The program, for writers of other forms of the menu.
  const std::vector<Op>& ops() const { return ops_; }
  /// The static bytes of a kText step.
  std::string_view text(const Op& op) const { return std::string_view(text_).substr(op.begin, op.size); }
  /// The escaped folder marker, and the hidden class, of a closed or open folder.
  std::string_view marker(bool open) const { return marker_[open]; }
  std::string_view hidden(bool open) const { return hidden_[open]; }

 private:
  /// A folder's depth and name, what decides whether it is open.
  struct FolderKey {
    std::int64_t level;
    std::string_view name;  ///< the folder's Name, which lives as long as the tree
    bool operator==(const FolderKey&) const = default;
  };
  struct FolderKeyHash {
    std::size_t operator()(const FolderKey& k) const {
      return std::hash<std::string_view>{}(k.name) ^ (std::hash<std::int64_t>{}(k.level) * 0x9e3779b97f4a7c15ULL);
    }
  };

  /// The key of `folder`'s depth and name, given on first use.
  std::size_t KeyOf(const MenuItem& folder);

  void EmitText(std::string_view text);
  std::size_t EmitFolder(const std::vector<Piece>& ps, std::size_t from, const MenuItem& folder);

  std::string text_;         ///< all static bytes, in order
  std::vector<Op> ops_;      ///< the program
  std::string marker_[2];    ///< escaped folder markers: [0] closed, [1] open
  std::string hidden_[2];    ///< escaped hidden classes: [0] closed, [1] open
  std::size_t entries_ = 0;  ///< page entries shown, one kMark each
  /// The entry of each file shown, by its Name (the first when names repeat).
  std::unordered_map<std::string_view, std::size_t> entryOf_;
  /// The key of every folder's depth and name.
  std::unordered_map<FolderKey, std::size_t, FolderKeyHash> keys_;
};

}  // namespace quillbook::site
