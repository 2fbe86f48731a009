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
  /// The page; slots: T title, A author, D date, C content, N menu, H history entries.
  std::vector<pieces::Piece> page;
  /// One entry of the history list; slots: m message, a author, d date.
  std::vector<pieces::Piece> entry;
  /// "node" around its list of children; slot L: where the children go.
  std::vector<pieces::Piece> nodeAround;
  /// A page item in a node's list; slots: n name, h link target.
  std::vector<pieces::Piece> nodePage;
  /// A folder item in a node's list; slots: i id, s script string of the id,
  /// t text, k marker, x hidden class, N its nested "node".
  std::vector<pieces::Piece> nodeFolder;
};

/// Cuts the templates; fails when a value stands where concatenation could
/// not reproduce it (inside a condition the pieces do not resolve, or in a
/// second list of versions).
Result<LayoutPieces> CutLayout(const Templates& templates);

}  // namespace quillbook::layout
