/*
 * Turns slots into three-byte markers and cuts a rendered text back into pieces at them. Marker
 * writes through Letter and Split reads through FromLetter, so the two mappings must stay exact
 * inverses.
 */
#include "site/pieces.hpp"

#include <algorithm>

namespace quillbook::pieces {
namespace {

// The marker letters: 'A' for the first slot after None, then on in order.
constexpr char kFirstLetter = 'A';
// Counts None as well, and relies on FolderNode staying the last enumerator.
constexpr unsigned kSlotCount = static_cast<unsigned>(Slot::FolderNode) + 1;
static_assert(kFirstLetter + kSlotCount - 1 <= 'Z', "every slot has a capital letter");

char Letter(Slot slot) { return static_cast<char>(kFirstLetter + static_cast<unsigned>(slot) - 1); }

// The slot a marker letter names; None when it names none.
Slot FromLetter(char c) {
  // With 19 slots counting None, 'R' gives 17 + 1 = 18, which is FolderNode, while 'S' gives 19
  // and is refused.
  if (c < kFirstLetter || static_cast<unsigned>(c - kFirstLetter) + 1 >= kSlotCount) return Slot::None;
  return static_cast<Slot>(c - kFirstLetter + 1);
}

}  // namespace

std::string Marker(Slot slot) { return std::string{'\x01', Letter(slot), '\x02'}; }

bool HoldsMarkerBytes(std::string_view text) {
  return text.find('\x01') != std::string_view::npos || text.find('\x02') != std::string_view::npos;
}

Result<std::vector<Piece>> Split(std::string_view rendered, std::initializer_list<Slot> slots) {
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
    // The length test comes first, so a marker cut off by the end of the text becomes None and
    // fails below.
    const Slot slot = i + 2 < rendered.size() && rendered[i + 2] == '\x02' ? FromLetter(rendered[i + 1]) : Slot::None;
    if (slot == Slot::None || std::find(slots.begin(), slots.end(), slot) == slots.end()) {
      return Fail("layout: a value stands where the page renderer cannot place it");
    }
    out.push_back({std::move(text), slot});
    // A moved-from string has unspecified contents, so it is emptied before collecting the next
    // text.
    text.clear();
    i += 3;
  }
  out.push_back({std::move(text), Slot::None});
  return out;
}

std::size_t Count(const std::vector<Piece>& pieces, Slot slot) {
  return static_cast<std::size_t>(
      std::count_if(pieces.begin(), pieces.end(), [slot](const Piece& p) { return p.slot == slot; }));
}

}  // namespace quillbook::pieces
