// The parts of a content path, found by one function: its folder, the folder
// elements, the base name, its name and extension, and whether the file is a
// page (Markdown) or a copy. Every accessor and every output name uses it.
#pragma once

#include <string_view>
#include <vector>

namespace quillbook {

/// The parts of one "/"-joined content path; views into that path.
struct PathParts {
  std::string_view folder;     ///< before the last "/"; empty when there is none
  std::string_view base;       ///< after the last "/": the whole path when there is none
  std::string_view name;       ///< `base` before its last "."; the whole base name without one
  std::string_view extension;  ///< `base` after its last "."; empty without one
  bool dotted = false;         ///< `base` holds a "." (".gitignore": empty name, extension "gitignore")
  bool page = false;           ///< the extension is exactly "md": a page, else a copy
};

/// Splits `path` into its parts.
PathParts SplitPath(std::string_view path);

/// `folder` cut at every "/"; an empty folder gives one empty element.
std::vector<std::string_view> FolderElements(std::string_view folder);

}  // namespace quillbook
