// Pages of Markdown files: the layout is parsed once per run, the menu is
// rendered once per folder path and the history list once per file, so a page
// is a few concatenations of ready pieces.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "model/file.hpp"
#include "site/menu.hpp"
#include "util/error.hpp"

namespace quillbook {

namespace page_detail {
struct State;
}  // namespace page_detail

/// The parts that every page of one file shares. Valid while the renderer that
/// made it and the file it was made for live; immutable, so any thread may use it.
class FilePages {
 public:
  /// The complete page of the file's version `versionIndex` (in range); the
  /// error of GetHTMLContent unchanged when the conversion fails.
  Result<std::string> RenderPage(std::size_t versionIndex) const;

 private:
  friend class PageRenderer;
  const page_detail::State* state_ = nullptr;
  const File* file_ = nullptr;
  std::shared_ptr<const std::string> menu_;     ///< the menu for the file's folder path
  std::shared_ptr<const std::string> history_;  ///< the history list entries
};

/// Renders pages through the embedded layout for one run's navigation tree.
/// Built once per run; every const member may be called from several threads.
class PageRenderer {
 public:
  /// Parses the embedded layout and prepares the menu of `root` (a copy of the
  /// root shares its children). Fails only when the layout is malformed.
  static Result<PageRenderer> Create(MenuItem root);

  PageRenderer(PageRenderer&&) noexcept;
  PageRenderer& operator=(PageRenderer&&) noexcept;
  ~PageRenderer();

  /// The shared parts of `file`'s pages (menu and history), rendered now.
  FilePages ForFile(const File& file) const;

  /// The complete page of `file.Versions[versionIndex]` (in range). The history
  /// list is kept for recently used files, keyed by the file's address: `file`
  /// must stay alive and unchanged while this renderer is used (the run's list).
  Result<std::string> RenderPage(const File& file, std::size_t versionIndex) const;

  /// The menu's HTML for a page whose file lies in `folder` (GetFolder()).
  std::shared_ptr<const std::string> MenuHTML(std::string_view folder) const;

 private:
  explicit PageRenderer(std::unique_ptr<page_detail::State> state);
  std::unique_ptr<page_detail::State> state_;
};

/// "%v/%v" of `outfolder` and GetFolder(): the file's output folder (ends in
/// "/" for a file at the top of the content).
std::string PageFolder(std::string_view outfolder, const File& file);
/// "%v/%v_%v.html" of PageFolder, GetName() and `version`.Hash.
std::string PagePath(std::string_view outfolder, const File& file, const Version& version);

/// Renders every version of the Markdown file `file`, oldest first: prints
/// each page path and a line feed to stdout, creates its folder, renders it
/// and writes it with mode 0666. `outfolder` is created first (a failure is
/// ignored); a file whose extension is not exactly "md" yields
/// ErrCantRenderNonMarktdownFile. The first error is returned unchanged and
/// ends the file. `menu` is the tree `renderer` was made from.
Status GenerateHTMLPageForMarkedown(const File& file, const MenuItem& menu, const std::string& outfolder,
                                    const PageRenderer& renderer);

}  // namespace quillbook
