// The layout cut into ready pieces: each template is filled once with marker
// values, and the result is cut at the markers, so a page is assembled by
// concatenation and still equals what the template engine writes.
#pragma once

#include <vector>

#include "site/layout.hpp"
#include "site/pieces.hpp"
#include "util/error.hpp"

namespace quillbook::layout {

/// The pieces of the page, of one history entry and of the sub-template "node".
struct LayoutPieces {
  /// The page; slots Title, Author, Date, Content, Menu, History.
  std::vector<pieces::Piece> page;
  /// One entry of the history list; slots EntryMessage, EntryAuthor, EntryDate.
  std::vector<pieces::Piece> entry;
  /// "node" around its list of children; slot Children: where the children go.
  std::vector<pieces::Piece> nodeAround;
  /// A page item in a node's list; slots PageName, PageHref (the link target).
  std::vector<pieces::Piece> nodePage;
  /// A folder item in a node's list; slots FolderId, FolderScriptId (the id as
  /// a script string), FolderText, FolderMarker, FolderHidden (the hidden
  /// class), FolderNode (its nested "node").
  std::vector<pieces::Piece> nodeFolder;
};

/// Cuts the templates; fails when a value stands where concatenation could
/// not reproduce it (inside a condition the pieces do not resolve, or in a
/// second list of versions).
Result<LayoutPieces> CutLayout(const Templates& templates);

}  // namespace quillbook::layout
