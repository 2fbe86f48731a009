#include "site/pieces.hpp"

#include <algorithm>

namespace quillbook::pieces {

std::string Marker(char letter) { return std::string{'\x01', letter, '\x02'}; }

bool HoldsMarkerBytes(std::string_view text) {
  return text.find('\x01') != std::string_view::npos || text.find('\x02') != std::string_view::npos;
}

Result<std::vector<Piece>> Split(std::string_view rendered, std::string_view slots) {
  std::vector<Piece> out;
  std::string text;
  for (std::size_t i = 0; i < rendered.size();) {
    const char c = rendered[i];
    if (c == '\x02') return Fail("layout: a marker lost its start");
    if (c != '\x01') {
      text.push_back(c);
      ++i;
      continue;
    }
    if (i + 2 >= rendered.size() || rendered[i + 2] != '\x02' ||
        slots.find(rendered[i + 1]) == std::string_view::npos || rendered[i + 1] == '\x01') {
      return Fail("layout: a value stands where the page renderer cannot place it");
    }
    out.push_back({std::move(text), rendered[i + 1]});
    text.clear();
    i += 3;
  }
  out.push_back({std::move(text), 0});
  return out;
}

std::size_t Count(const std::vector<Piece>& pieces, char letter) {
  return static_cast<std::size_t>(
      std::count_if(pieces.begin(), pieces.end(), [letter](const Piece& p) { return p.slot == letter; }));
}

}  // namespace quillbook::pieces
