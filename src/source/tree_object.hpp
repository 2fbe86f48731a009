// Decoding of raw tree objects ("MODE NAME\0<20-byte id>" per entry).
#pragma once

#include <git2/oid.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillbook::git {

/// What a tree entry stands for, by its mode.
enum class EntryKind {
  File,       ///< a regular or executable file, or a symbolic link
  Folder,     ///< a sub-tree
  Submodule,  ///< a commit of another repository
};

/// One entry of a tree; `name` points into the tree object's bytes.
struct TreeEntry {
  std::string_view name;
  std::uint32_t mode = 0;
  git_oid id{};

  EntryKind kind() const {
    switch (mode & 0170000) {
      case 0040000: return EntryKind::Folder;
      case 0160000: return EntryKind::Submodule;
      default: return EntryKind::File;
    }
  }
};

/// Decodes all entries in stored order; false when the bytes are not a tree.
/// Entries with names the reader passes over are kept (see UsableName).
bool ParseTree(std::string_view data, std::vector<TreeEntry>& out);

/// Compares two entries by the key Git sorts a tree by: the name, as if it
/// ended in "/" for a folder. Returns <0, 0 or >0.
int CompareKeys(const TreeEntry& a, const TreeEntry& b);

/// True when the keys of entries [from, to) rise strictly (so are unique).
bool KeysAscending(const std::vector<TreeEntry>& entries, std::size_t from, std::size_t to);

/// How a tree decoded against a similar one relates to it.
struct Likeness {
  std::size_t head = 0;  ///< the first `head` entries equal the other tree's first ones
  std::size_t tail = 0;  ///< entries from index `tail` on equal the other tree's last ones
};

/// Decodes `data` like ParseTree, taking the entries of the byte-identical
/// start and end that it shares with the tree `likeData` (decoded as
/// `likeEntries`) from those instead of decoding them again. Entries point
/// into `data`.
bool ParseTreeLike(std::string_view data, std::string_view likeData, const std::vector<TreeEntry>& likeEntries,
                   std::vector<TreeEntry>& out, Likeness& likeness);

/// False for the names passed over with everything below them: empty, ".",
/// "..", or holding "/".
inline bool UsableName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace quillbook::git
