// A content file: one path of the content tree with every version of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/path_parts.hpp"
#include "model/version.hpp"

namespace quillbook {

/// One path of the content tree and all of its versions.
struct File {
  std::string Name;               ///< path relative to the content root, "/"-joined
  bool Deleted = false;           ///< true when the path is gone from the newest state
  std::vector<Version> Versions;  ///< oldest first; the last is the current state
  /// For a deleted file: when the change that removed it was made, if known.
  std::optional<Timestamp> DeletedAt;

  /// The parts of Name (SplitPath); the accessors below are views of them.
  PathParts Parts() const { return SplitPath(Name); }
  /// Text after the last "." of the base name; empty when it holds none
  /// (release-1.2/notes has no extension).
  std::string_view GetExtension() const { return Parts().extension; }
  /// Text before the last "/" of Name; empty when there is none.
  std::string_view GetFolder() const { return Parts().folder; }
  /// GetFolder() cut at every "/"; a single empty element at the top.
  std::vector<std::string_view> GetFolders() const { return FolderElements(GetFolder()); }
  /// Base name without its extension; the whole base name when it holds no ".".
  std::string_view GetName() const { return Parts().name; }
  /// A copy of the last version.
  Version GetLastVersion() const { return Versions.back(); }
  /// True when the extension is exactly "md": the file becomes pages, not copies.
  bool IsMarkdown() const { return Parts().page; }

  /// 1000 without versions; else the last version's "order" header, default 1500.
  std::int64_t GetMenuPosition() const;
};

}  // namespace quillbook
