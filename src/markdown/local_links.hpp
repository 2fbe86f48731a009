// Links of a page to other files of the content: to a Markdown file, which is
// published as a page, and to a folder, which opens its README page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillbook::markdown {

/// The content folders that have a page of their own: folder path ("" for
/// the top, else "a/b") -> the base name of that page ("README", "index").
using FolderPages = std::unordered_map<std::string, std::string>;

/// What the links of one page to folders need.
struct FolderLinks {
  const FolderPages* pages = nullptr;  ///< null: links to folders stay as written
  std::string_view folder;             ///< the folder of the page's file ("" at the top)
};

/// Where ".md" ends the path of a local destination (no scheme, no host), or
/// npos.
std::size_t LocalMarkdownSuffix(std::string_view url);

/// A local link to a folder that has a page.
struct FolderTarget {
  std::size_t pathEnd = 0;   ///< length of the path part of the destination (before "?" or "#")
  bool endsInSlash = false;  ///< the path ends in "/"
  std::string_view page;     ///< base name of the folder's page
};

/// The folder page a local destination `url` leads to: its path, resolved
/// against the page's folder (or the content's top for a leading "/"), with
/// "." and ".." and percent escapes read, names a folder of `links.pages`.
/// Nothing for other destinations, a path ending in ".md", or one that climbs
/// above the top.
std::optional<FolderTarget> FindFolderTarget(std::string_view url, const FolderLinks& links);

}  // namespace quillbook::markdown
