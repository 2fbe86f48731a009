// The page layout in one place: the embedded text and its two templates, the
// values the templates see, and the cut into ready pieces. Each template is
// filled once with marker values and the result is cut at the markers, so a
// page is assembled by concatenation and still equals what the template
// engine writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "site/menu.hpp"
#include "util/error.hpp"

namespace quillbook::site {

// ---- The embedded text and its two templates

/// The layout's templates: the page, and the sub-template "node" that lists
/// one menu level and invokes itself for every folder.
struct Templates {
  std::string page;  ///< the template "default.html"
  std::string node;  ///< the sub-template "node", without the file's last line feed
};

/// The line that separates the page from the sub-template "node".
inline constexpr std::string_view kDefineNode = "{{! define node }}";

/// Splits a layout text at its line kDefineNode; fails when the line is missing.
Result<Templates> Split(std::string_view text);

/// The text of layout/src/default.html, compiled into the program.
std::string_view DefaultLayout();

/// The page at the top of the output that sends the reader on to `link` (a
/// relative link, escaped here): a refresh at once and a link to follow.
std::string IndexPage(std::string_view link);

// ---- The values the templates see (the values themselves, which need the
// template engine, are declared in site/layout_values.hpp)

/// Element `i` of `slice`; the empty text when `i` is negative or not smaller
/// than the list's length. Never fails.
std::string_view index(const std::vector<std::string_view>& slice, std::int64_t i);

/// A folder is open when the page's folder element at its depth equals its Name.
bool IsOpen(const MenuItem& folder, const std::vector<std::string_view>& folders);
/// "▼" for an open folder, "▶" for a closed one.
std::string_view FolderMarker(bool open);
/// The class inserted into a folder's nested list: "" when open, " hidden" when closed.
std::string_view HiddenClass(bool open);

// ---- The layout cut into pieces

/// A place in the layout where the page renderer puts a value.
enum class Slot : unsigned char {
  None,  ///< no value: the text is the last one
  // The page.
  Title,
  Author,
  Date,
  Content,
  Menu,     ///< the whole menu
  History,  ///< the history list's entries
  Notice,   ///< the notice of an older version (nothing on the latest)
  // The page in the compact form.
  MenuScript,      ///< the link of the menu's script
  MenuOpen,        ///< the keys of the folders open on the page (MenuProgram::OpenKeys)
  MenuEntry,       ///< the number of the page's own menu entry; empty when it has none
  MenuPage,        ///< the link of the plain page of the menu
  HistoryPage,     ///< the link of the file's plain history page
  HistoryCurrent,  ///< the number of the history entry of the version shown
  // One entry of the history list.
  EntryHref,
  EntryCurrent,  ///< the mark of the entry of the version shown
  EntryMessage,
  EntryAuthor,
  EntryDate,
  // The notice of an older version.
  NoticeDate,
  NoticeLatest,
  // "node" around its list.
  Children,
  // A page item in a node's list.
  PageName,
  PageHref,
  PageCurrent,  ///< the mark of the entry of the page shown
  // A folder item in a node's list.
  FolderId,
  FolderScriptId,
  FolderText,
  FolderMarker,
  FolderHidden,
  FolderNode,  ///< the folder's nested "node"
  // The page, both forms, continued.
  Canonical,  ///< the link of the file's latest page
  NoIndex,    ///< the robots line of an older version (nothing on the latest)
  Prev,       ///< the link to the page before in menu order (nothing on the first)
  Next,       ///< the link to the page after in menu order (nothing on the last)
  // The link of Prev or Next.
  PagerHref,
  PagerName,
  // The page, both forms: the list of its sections.
  Toc,         ///< "Auf dieser Seite" (nothing on a page with fewer than two sections)
  TocEntries,  ///< its entries
  Deleted,     ///< the notice on the latest page of a file HEAD no longer has
  // The page in the compact form, continued.
  PageScript,  ///< the link of the file that holds the page's scripts
  // The notice of a deleted file.
  DeletedWhen,  ///< the date part (nothing when the deleting change is not known)
  DeletedDate,  ///< the date itself
  // The page, both forms: the panel "Änderungen".
  FirstVersion,  ///< the sentence of a file's first version (nothing on later ones)
  Changes,       ///< what a later version changed (nothing on the first)
  // Changes.
  ChangesHref,  ///< the link of the previous version's page
  ChangesDate,  ///< the previous version's date
  ChangesBody,  ///< the changes themselves (ChangesHtml)
};

/// The last slot.
inline constexpr Slot kLastSlot = Slot::ChangesBody;

/// Static text followed by the slot where a value goes (Slot::None at the end).
struct Piece {
  std::string text;        ///< copied to every output unchanged
  Slot slot = Slot::None;  ///< the value that follows; Slot::None after the last text
};

/// Ready HTML with the places where a mark of the page shown may go.
struct MarkedHtml {
  std::string html;                ///< without any mark
  std::vector<std::size_t> marks;  ///< offsets into `html`, ascending
};

/// Appends `m.html` to `out` with `mark` inserted at `m.marks[*at]`; without
/// `at` (or with an index out of range) the html goes unmarked.
void AppendMarked(std::string& out, const MarkedHtml& m, std::optional<std::size_t> at, std::string_view mark);

/// How often `slot` occurs in `pieces`.
std::size_t Count(const std::vector<Piece>& pieces, Slot slot);

/// The pieces of the page, of one history entry and of the sub-template "node".
struct LayoutPieces {
  /// The page; slots Title, Author, Date, Content, Menu, History, Notice,
  /// and in both forms Canonical, NoIndex, Prev, Next.
  std::vector<Piece> page;
  /// The text at NoIndex on the page of an older version.
  std::string noIndex;
  /// The notice at Deleted on the latest page of a deleted file; slot
  /// DeletedWhen, where `deletedWhen` goes when the deletion's date is known.
  std::vector<Piece> deleted;
  /// The date part of that notice; slot DeletedDate.
  std::vector<Piece> deletedWhen;
  /// The text at FirstVersion on the page of a file's first version.
  std::string firstVersion;
  /// The text at Changes on the pages of later versions; slots ChangesHref,
  /// ChangesDate, ChangesBody.
  std::vector<Piece> changes;
  /// The links at Prev and at Next; slots PagerHref, PagerName.
  std::vector<Piece> prev, next;
  /// The list of the page's sections; slot TocEntries.
  std::vector<Piece> toc;
  /// The page in the compact form; slots Title, Author, Date, Content, Notice,
  /// MenuScript, MenuOpen, MenuEntry, MenuPage, HistoryPage, HistoryCurrent,
  /// PageScript.
  std::vector<Piece> compactPage;
  /// The compact form's file at PageScript: the code of the scripts the
  /// default page holds inline in the section InlineScripts, in their order.
  std::string pageScript;
  /// One entry of the history list; slots EntryHref, EntryCurrent,
  /// EntryMessage, EntryAuthor, EntryDate.
  std::vector<Piece> entry;
  /// The text at EntryCurrent in the entry of the version shown.
  std::string entryCurrent;
  /// The notice of an older version; slots NoticeDate, NoticeLatest.
  std::vector<Piece> notice;
  /// "node" around its list of children; slot Children: where the children go.
  std::vector<Piece> nodeAround;
  /// A page item in a node's list; slots PageName, PageHref (the link
  /// target), PageCurrent.
  std::vector<Piece> nodePage;
  /// The text at PageCurrent in the entry of the page shown.
  std::string pageCurrent;
  /// A folder item in a node's list; slots FolderId, FolderScriptId (the id as
  /// a script string), FolderText, FolderMarker, FolderHidden (the hidden
  /// class), FolderNode (its nested "node").
  std::vector<Piece> nodeFolder;
  /// The ids the page's own texts hold, and the tab names a page address
  /// may end in ("#historie"): headings of the content never take these.
  std::vector<std::string> pageIds;
};

/// The tab names that open a tab when the page's address ends in "#" and the name.
inline constexpr std::string_view kTabHashes[] = {"historie", "aenderungen"};

/// The label of the link that ends each h2 to h4 of the content and points at it.
inline constexpr std::string_view kHeadingLinkLabel = "Link zu diesem Abschnitt";

/// Cuts the templates; fails when a value stands where concatenation could
/// not reproduce it (inside a condition the pieces do not resolve, or in a
/// second list of versions), or when the layout holds a marker byte.
Result<LayoutPieces> CutLayout(const Templates& templates);

}  // namespace quillbook::site
