// Every name the run gives in the output tree and in the menu: pages, copies,
// latest links, the stylesheet and the menu's links. Names are made here only,
// so the writer, the links and the menu cannot disagree.
#pragma once

#include <string>
#include <string_view>

#include "model/file.hpp"

namespace quillbook::site {

/// An entry of the output tree: where it goes and how messages show it.
struct OutputPath {
  std::string folder;  ///< the folder below the output folder, GetFolder(): "" at the top
  std::string name;    ///< the entry's name in that folder
  /// The path as page lines and messages show it: the output folder as typed,
  /// "/", folder, "/", name, joined as plain text (so a file at the top of the
  /// content gives "<out>//<name>").
  std::string text;
};

/// The names of a content file that is copied rather than rendered. A base
/// name with a "." gives N_H.E and N.E; a base name without one (LICENSE,
/// release-1.2/notes) gives N_H and N, with N the whole base name, so that
/// nothing is named after a folder's dot.
struct CopyNames {
  std::string_view name;       ///< N: the base name without its extension
  std::string_view extension;  ///< E: the text after the base name's last "."
  bool dotted = false;         ///< true when the base name holds a "."

  static CopyNames Of(const File& file);
  /// "N_H.E", or "N_H" for a base name without a ".".
  std::string Copy(std::string_view hash) const;
  /// "N.E", or "N" for a base name without a ".".
  std::string Link() const;
};

/// The page of `file`'s version `version`: "<out>/<folder>/N_H.html".
OutputPath PagePath(std::string_view out, const File& file, const Version& version);

/// The copy of `file`'s version `version`: "<out>/<folder>/N_H.E" (or N_H).
OutputPath CopyPath(std::string_view out, const File& file, const Version& version);

/// The symbolic link under a file's plain name that points at its latest page or copy.
struct LatestLink {
  OutputPath path;     ///< "<out>/<folder>/N.html", "<out>/<folder>/N.E" or "<out>/<folder>/N"
  std::string target;  ///< "./N_H.html", "./N_H.E" or "./N_H", relative to the link's folder
};

/// The latest link of `file` (which has versions), H being its last version's hash.
LatestLink LatestLinkOf(std::string_view out, const File& file);

/// The files a run writes at the top of the output folder besides the content's.
inline constexpr std::string_view kStylesheetFile = "output.css";
inline constexpr std::string_view kIndexPageFile = "index.html";
inline constexpr std::string_view kNotFoundPageFile = "404.html";
inline constexpr std::string_view kSearchLibraryFile = "search.js";
/// The folder of the search index's files.
inline constexpr std::string_view kSearchFolder = "search-index";

/// The kinds of the search index's files (docs/search.md describes each).
enum class SearchPart {
  kHead,   ///< "index.json": what every query needs, and where the rest lies
  kWords,  ///< "words/<letter>.json": the words of one first letter, each with its part of postings
  kTerms,  ///< "terms/<name>.json": the postings of a run of words in byte order, named after its first
  kDocs,   ///< "docs/<n>.json": the field lengths of a block of pages
  kPages,  ///< "pages/<n>.json": one page's title, link and text by section
};
/// The "Letzte Änderungen" page and its Atom feed.
inline constexpr std::string_view kRecentPageFile = "letzte-aenderungen.html";
inline constexpr std::string_view kRecentFeedFile = "letzte-aenderungen.xml";

/// The names the compact form gives its own files: the menu's script and
/// plain page and the page's scripts at the top, "menu.js", "menu.html" and
/// "page.js" (attempt 1) or "menu-K.js", "menu-K.html" and "page-K.js"
/// (attempt K), and a Markdown file's history page beside its pages,
/// "N_history.html" or "N_history-K.html". No page or copy ever has one of
/// these names: theirs hold "_" and a version's hash.
std::string MenuScriptName(unsigned attempt);
std::string MenuPageName(unsigned attempt);
std::string PageScriptName(unsigned attempt);
std::string HistoryName(const File& file, unsigned attempt);
/// Whether `name` has the form of a history page's name (so a latest link
/// or folder of that name may take one), or, at the top, of one of the top
/// files' above.
bool MayBeHistoryName(std::string_view name);
bool MayBeTopName(std::string_view name);

/// The history page `name` of `file`: "<out>/<folder>/<name>".
OutputPath HistoryPath(std::string_view out, const File& file, std::string name);
/// The link to the history page `name` from a page of its file: "./<name>",
/// encoded as MenuLink encodes.
std::string HistoryLink(std::string_view name);
/// The site-absolute link to the file `name` at the top: "/<name>".
std::string TopLink(std::string_view name);

/// The stylesheet at the top of the output folder: "<out>/output.css".
OutputPath StylesheetPath(std::string_view out);
/// The file `name` (one of the names above) at the top: "<out>/<name>".
OutputPath TopPath(std::string_view out, std::string_view name);

/// The search index's file `part` named `name` (unused for the head):
/// "<out>/search-index/index.json", "<out>/search-index/terms/<name>.json", ...
OutputPath SearchPartPath(std::string_view out, SearchPart part, std::string_view name);
/// The same for a numbered file: docs and pages.
OutputPath SearchPartPath(std::string_view out, SearchPart part, std::size_t number = 0);

/// Whether the output of `file` (its pages or copies, its latest link, or the
/// folder it lies in) takes the name `name` at the top of the output folder.
bool TakesTopName(const File& file, std::string_view name);

/// The menu's link to a Markdown file's latest page, absolute within the site:
/// "/<folder>/N.html", or "/N.html" at the top. A file name is a path, not a
/// URL: its "%", "?" and "#" are percent-encoded so that the link names the file.
std::string MenuLink(const File& file);

/// The link from a page of `file` to the page of its version `version`, in
/// the same folder: "./N_H.html", encoded as MenuLink encodes.
std::string VersionLink(const File& file, const Version& version);

/// The link from a page of `file` to its latest page: "./N.html", encoded as
/// MenuLink encodes.
std::string LatestPageLink(const File& file);

/// A site-absolute link (MenuLink's) as seen from the top of the output:
/// "./<folder>/N.html", so that it works wherever the site is served.
std::string LinkFromTop(std::string_view siteLink);

/// A page line as standard output shows it: `path` unchanged, or quoted the
/// way the log quotes field values when it holds a control character or
/// anything else the log would escape (so a file name cannot drive the terminal).
std::string PageLine(std::string_view path);

}  // namespace quillbook::site
