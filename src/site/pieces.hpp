// Ready-made page pieces: a template filled with marker values once, then cut
// at the markers into static texts and the places where values go.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quillbook::pieces {

/// The marker of slot `letter`: "\x01", the letter, "\x02". Layout texts hold
/// neither control byte, and escaping keeps all three bytes.
std::string Marker(char letter);

/// True when `text` holds a byte that markers use.
bool HoldsMarkerBytes(std::string_view text);

/// Static text followed by the slot where a value goes (0: none, at the end).
struct Piece {
  std::string text;  ///< copied to every output unchanged
  char slot = 0;     ///< the letter of the value that follows; 0 after the last text
};

/// Cuts `rendered` at its markers; fails on a letter outside `slots` or on a
/// marker byte that is not part of a whole marker.
Result<std::vector<Piece>> Split(std::string_view rendered, std::string_view slots);

/// How often slot `letter` occurs in `pieces`.
std::size_t Count(const std::vector<Piece>& pieces, char letter);

}  // namespace quillbook::pieces
