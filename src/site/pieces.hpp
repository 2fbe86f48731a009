// Ready-made page pieces: a template filled with marker values once, then cut
// at the markers into static texts and the places where values go.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quillbook::pieces {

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
  // One entry of the history list.
  EntryMessage,
  EntryAuthor,
  EntryDate,
  // "node" around its list.
  Children,
  // A page item in a node's list.
  PageName,
  PageHref,
  // A folder item in a node's list.
  FolderId,
  FolderScriptId,
  FolderText,
  FolderMarker,
  FolderHidden,
  FolderNode,  ///< the folder's nested "node"
};

/// The marker of `slot`: "\x01", a letter naming the slot, "\x02". Layout
/// texts hold neither control byte, and escaping keeps all three bytes.
std::string Marker(Slot slot);

/// True when `text` holds a byte that markers use.
bool HoldsMarkerBytes(std::string_view text);

/// Static text followed by the slot where a value goes (Slot::None at the end).
struct Piece {
  std::string text;        ///< copied to every output unchanged
  Slot slot = Slot::None;  ///< the value that follows; Slot::None after the last text
};

/// Cuts `rendered` at its markers; fails on a slot outside `slots` or on a
/// marker byte that is not part of a whole marker.
Result<std::vector<Piece>> Split(std::string_view rendered, std::initializer_list<Slot> slots);

/// How often `slot` occurs in `pieces`.
std::size_t Count(const std::vector<Piece>& pieces, Slot slot);

}  // namespace quillbook::pieces
