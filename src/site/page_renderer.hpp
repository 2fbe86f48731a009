// Pages of Markdown files: the layout is parsed once per run, the menu is
// rendered once per folder path and the history list once per file, each with
// the places where the page puts the mark of its own entry, so a page is a few
// concatenations of ready pieces.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "markdown/options.hpp"
#include "model/file.hpp"
#include "site/compact_names.hpp"
#include "site/layout.hpp"
#include "site/menu.hpp"
#include "site/output_record.hpp"
#include "site/search_text.hpp"
#include "util/error.hpp"

namespace quillbook::site {

/// What a renderer's pages share: the cut layout, the menu program, the caches.
struct PageState;

/// What the search index takes of a page, gathered while it is rendered.
struct SearchText {
  std::string title;  ///< the page's heading
  PageText text;      ///< the text of its converted content
};

/// The entries of "Auf dieser Seite" for a page whose converted content has
/// `headings`: one list entry linking each h2 and h3, the h3 indented; empty
/// when there are fewer than two of them.
std::string SectionEntries(const std::vector<markdown::HeadingEntry>& headings);

/// Renders pages through the embedded layout for one run's navigation tree.
/// Built once per run; every const member may be called from several threads.
class PageRenderer {
 public:
  /// Parses the embedded layout and prepares the menu of `root` (a copy of the
  /// root shares its children). With `compact` (which must outlive the
  /// renderer), pages take the compact form: they load the menu and the
  /// history list from the files named there. Fails only when the layout is
  /// malformed.
  /// `program` (ProgramDigest()) identifies the program that renders, for
  /// the pages' keys; zero gives no keys.
  static Result<PageRenderer> Create(MenuItem root, const CompactNames* compact = nullptr, Digest program = {});

  PageRenderer(PageRenderer&&) noexcept;
  PageRenderer& operator=(PageRenderer&&) noexcept;
  ~PageRenderer();

  /// The complete page of `file.Versions[versionIndex]` (in range). The history
  /// list is kept for recently used files, keyed by the file's address: `file`
  /// must stay alive and unchanged while this renderer is used (the run's list).
  /// With `search`, also fills in the page's heading and text for the index.
  Result<std::string> RenderPage(const File& file, std::size_t versionIndex, SearchText* search = nullptr) const;

  /// The key of every input that the pages of `file` (a Markdown file) are
  /// made from, besides the version shown: the program, the form, the menu
  /// (its pages' titles, order and links, the folders' ids), the file's name
  /// and state (deleted, and when) and every version's bytes, commit, author,
  /// date and message.
  /// Zero when the renderer has no program key or a version cannot be
  /// loaded. Anything a page comes to show must be added here.
  Digest FileKey(const File& file) const;
  /// The key of the page of version `v` of a file with the key `fileKey`;
  /// zero when that is zero.
  static Digest PageKey(const Digest& fileKey, std::size_t v);

  /// The program's key given to Create.
  const Digest& Program() const;

  /// What the search index takes of the page of `file.Versions[versionIndex]`
  /// (in range), without making the page.
  Result<SearchText> SearchTextOf(const File& file, std::size_t versionIndex) const;

  /// The menu's HTML, unmarked, for a page whose file lies in `folder` (GetFolder()).
  std::shared_ptr<const MarkedHtml> MenuHTML(std::string_view folder) const;

  /// The compact form's files: the menu's script, the menu's plain page, the
  /// page's scripts, and the plain history page of `file` (a Markdown file
  /// with versions).
  std::string MenuScript() const;
  std::string MenuPage() const;
  const std::string& PageScript() const;
  std::string HistoryPage(const File& file) const;

  /// The page a server answers a missing address with: the menu (as the
  /// top's pages show it, nothing marked) and the search box of the layout's
  /// page, a message and a link to the start page; marked noindex.
  std::string NotFoundPage() const;

 private:
  explicit PageRenderer(std::unique_ptr<PageState> state);
  std::unique_ptr<PageState> state_;
};

}  // namespace quillbook::site
