// The layout filled directly through the template engine, the recursive
// "node" included: the oracle the page renderer's pieces are checked against.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "site/layout.hpp"
#include "site/menu.hpp"
#include "util/error.hpp"

namespace quillbook::site {

/// The record the layout is filled with for one page.
struct htmlTemplateData {
  std::string HTMLContent;                      ///< trusted HTML, inserted unescaped
  std::string Title;                            ///< the page heading
  std::string TocEntries;                       ///< SectionEntries of the content; empty: no list
  const quillbook::File* File = nullptr;        ///< the whole file record, all versions
  const MenuItem* Menu = nullptr;               ///< the root of the navigation tree
  std::vector<std::string_view> Folders;        ///< GetFolders() of File
  const quillbook::Version* Version = nullptr;  ///< the version this page shows
  /// The compact form: the page loads its menu and history list through
  /// these values, inserted as the layout inserts them.
  bool Compact = false;
  std::string MenuScript, MenuOpen, MenuEntry, MenuPage, HistoryPage, HistoryCurrent, PageScript;
};

/// The deepest menu RenderTemplate accepts; the engine recurses once per level.
inline constexpr int kMaxTemplateDepth = 64;

/// Fills the page template through the template engine, the recursive "node"
/// included: the direct rendering that the page renderer's pieces reproduce.
Result<std::string> RenderTemplate(const Templates& templates, const htmlTemplateData& page);

}  // namespace quillbook::site
