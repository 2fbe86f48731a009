// The writing steps of a run, one per output: a version's page, a version's
// copy, a file's latest link, the stylesheet, the search files and the index
// page. Every output of the program is written by these steps and nothing
// else; names come from output_names, the bytes go through output_tree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/file.hpp"
#include "site/compact_names.hpp"
#include "site/menu.hpp"
#include "site/output_tree.hpp"
#include "site/page_renderer.hpp"
#include "site/recent_page.hpp"
#include "site/search_index.hpp"
#include "util/error.hpp"

namespace quillbook::site {

/// The text every failure of a copy is reported behind: "<prefix>: <cause>".
inline constexpr std::string_view kCopyFailed = "cant create file page and copy content";

/// A file made ahead of its writing: the bytes, or the same bytes already
/// written into an unnamed file.
struct MadeFile {
  std::string bytes;  ///< empty once staged
  StagedFile staged;  ///< the file written ahead, unnamed; empty: not staged
};

/// A page made ahead of its writing: the bytes, or the same bytes already
/// written into an unnamed file, or the failure to render it; or nothing,
/// when the earlier run wrote the page from the same inputs.
struct MadePage {
  std::string bytes;                             ///< the page; empty once staged or when unchanged
  StagedFile staged;                             ///< the page (or copy) written ahead, unnamed; empty: not staged
  std::optional<Error> error;                    ///< rendering failed
  std::optional<IndexBuilder::Prepared> search;  ///< the page prepared for the search index, when asked for
  Digest key;                                    ///< of the page's inputs; zero: none
  bool unchanged = false;                        ///< not made: the earlier record lists the page with `key`
  /// In the compact form, with a file's last version: the file's plain
  /// history page (MakesHistory).
  std::optional<MadeFile> history;
};

/// Which of the run's own files at the top of the output the content leaves
/// free; a name the content takes (a page, copy, latest link or folder of its
/// own) is the content's, and the run does not write that file.
struct TopFiles {
  bool indexPage = true;     ///< index.html
  bool notFoundPage = true;  ///< 404.html
  bool search = true;        ///< the folder search-index and search.js, written together or not at all
  bool recent = true;        ///< the "Letzte Änderungen" page and its feed, written together or not at all

  static TopFiles For(const std::vector<File>& files);
};

/// Whether version `v` of `file` goes into the search index: the latest
/// version of a live Markdown file, the pages the menu links.
bool Searched(const File& file, std::size_t v);

/// The key of each file's inputs: PageRenderer::FileKey for a Markdown file
/// with versions, zero for any other.
std::vector<Digest> FileKeys(const std::vector<File>& files, const PageRenderer& renderer);

/// The key of everything the search index is made from: the program and the
/// key of every searched page, in list order (the order the index numbers
/// them); zero when one of them has none.
Digest SearchKey(const std::vector<File>& files, const std::vector<Digest>& fileKeys, const Digest& program);

/// Writes one run's output below `out` through `tree` with `renderer`'s pages.
/// MakePage may run on any thread; the writing steps belong to one thread,
/// which calls them in list order.
class Publisher {
 public:
  /// With `compact` (the names the renderer's compact pages link), the
  /// compact form's own files are written too.
  Publisher(OutputTree& tree, const PageRenderer& renderer, const std::string& out,
            const CompactNames* compact = nullptr)
      : tree_(tree), renderer_(renderer), out_(out), compact_(compact) {}

  /// Renders the page of `file`'s version `v` (a Markdown file's, in range)
  /// and, when `stage`, writes it ahead into an unnamed file that WritePage
  /// names; with `search`, also prepares the page for the index (so the
  /// words are split and counted on the calling worker). `key` is the page's
  /// (PageRenderer::PageKey; zero: none): a page the earlier record lists
  /// with it is not rendered. Prints and names nothing.
  MadePage MakePage(const File& file, std::size_t v, bool stage, bool search = false, const Digest& key = {}) const;

  /// Whether MakePage of version `v` of the Markdown file `file` also makes
  /// the file's plain history page (and stages it with the page): in the
  /// compact form, at the file's last version.
  bool MakesHistory(const File& file, std::size_t v) const {
    return compact_ != nullptr && v + 1 == file.Versions.size();
  }

  /// Prints the page line of version `v` and a line feed on standard output,
  /// then writes the page (mode 0666 before the umask), and adds the page,
  /// when it was prepared, to `index`. Returns the page's rendering failure
  /// or the write's.
  Status WritePage(const File& file, std::size_t v, MadePage&& made, IndexBuilder* index = nullptr);

  /// Loads version `v` of a file that is not Markdown and writes its bytes
  /// into an unnamed file that WriteCopy names; empty when the earlier run
  /// wrote the copy from the same inputs, or when loading or writing fails
  /// (WriteCopy then does it again and reports why). Names nothing.
  StagedFile StageCopy(const File& file, std::size_t v) const;

  /// Loads version `v` of a file that is not Markdown and writes its bytes as
  /// the copy N_H.E (mode 0644), or names `staged` (StageCopy) so. Failures
  /// read "<kCopyFailed>: <cause>".
  Status WriteCopy(const File& file, std::size_t v, StagedFile staged = {});

  /// Links the plain name of `file` (which has versions) to its latest page or copy.
  Status MakeLatestLink(const File& file);

  /// In the compact form, writes the plain history page of `file` (a
  /// Markdown file with versions) beside its pages (mode 0644), as `made`
  /// when MakePage made it ahead; nothing in the default form.
  Status WriteHistory(const File& file, std::optional<MadeFile> made = std::nullopt);

  /// In the compact form, writes the menu's script and plain page and the
  /// page's scripts at the top of the output folder (mode 0644); nothing in
  /// the default form.
  Status WriteMenu();

  /// Writes output.css at the top of the output folder (mode 0644).
  Status WriteStylesheet();

  /// Writes the search index's files into the folder search-index and
  /// search.js (the library and the page's search) at the top of the output
  /// folder (mode 0644); the index's files with `key` (SearchKey), when it
  /// is not zero.
  Status WriteSearch(const IndexBuilder& index, const Digest& key = {});

  /// Whether the earlier run wrote the search index from inputs with `key`
  /// (SearchKey) and its files are all still there as it wrote them: then
  /// KeepSearch keeps them, and no page's text need be taken.
  bool SearchUnchanged(const Digest& key) const;
  /// Keeps the earlier run's search index (SearchUnchanged said it may) and
  /// writes search.js.
  Status KeepSearch(const Digest& key);

  /// Writes index.html at the top of the output folder, which sends the
  /// reader on to the first page of the menu of `root` (mode 0644); writes
  /// nothing when the menu has no page.
  Status WriteIndexPage(const MenuItem& root);

  /// Writes the "Letzte Änderungen" page and its Atom feed of `view` at the
  /// top of the output folder (mode 0644).
  Status WriteRecentChanges(const RecentView& view);

  /// Writes 404.html at the top of the output folder, the page a server
  /// answers a missing address with (mode 0644).
  Status WriteNotFoundPage();

 private:
  /// The plain history page of `file` made ahead, staged when `stage` and
  /// the earlier record does not list it alike.
  MadeFile MakeHistory(const File& file, bool stage) const;

  OutputTree& tree_;
  const PageRenderer& renderer_;
  const std::string& out_;
  const CompactNames* compact_;  ///< nullptr: the default form
};

}  // namespace quillbook::site
