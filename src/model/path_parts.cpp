/*
 * Cuts a content path into views of the caller's own characters, so the path text must outlive the
 * results.
 */
#include "model/path_parts.hpp"

namespace quillbook {

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  const auto slash = path.rfind('/');
  if (slash != std::string_view::npos) parts.folder = path.substr(0, slash);
  parts.base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Searched in the base name alone, so a dot in a folder does not count: "a.b/readme" has no
  // extension.
  const auto dot = parts.base.rfind('.');
  parts.dotted = dot != std::string_view::npos;
  parts.name = parts.dotted ? parts.base.substr(0, dot) : parts.base;
  if (parts.dotted) parts.extension = parts.base.substr(dot + 1);
  parts.page = parts.extension == "md";
  return parts;
}

std::vector<std::string_view> FolderElements(std::string_view folder) {
  std::vector<std::string_view> elements;
  for (;;) {
    const auto slash = folder.find('/');
    // Without a further slash this takes the rest; "a//b" gives "a", "" and "b".
    elements.push_back(folder.substr(0, slash));
    if (slash == std::string_view::npos) break;
    folder.remove_prefix(slash + 1);
  }
  return elements;
}

}  // namespace quillbook
