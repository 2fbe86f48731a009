#include "source/tree_object.hpp"

#include <cstring>

namespace quillbook::git {

bool ParseTree(std::string_view data, std::vector<TreeEntry>& out) {
  out.clear();
  out.reserve(data.size() / 32);  // an entry takes 28 bytes and its name
  std::size_t i = 0;
  while (i < data.size()) {
    TreeEntry entry;
    std::size_t digits = 0;
    while (i < data.size() && data[i] >= '0' && data[i] <= '7') {
      if (entry.mode > (UINT32_MAX >> 3)) return false;
      entry.mode = entry.mode * 8 + static_cast<std::uint32_t>(data[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || i >= data.size() || data[i] != ' ') return false;
    ++i;
    const auto nul = data.find('\0', i);
    if (nul == std::string_view::npos || data.size() - nul - 1 < GIT_OID_RAWSZ) return false;
    entry.name = data.substr(i, nul - i);
    std::memcpy(entry.id.id, data.data() + nul + 1, GIT_OID_RAWSZ);
    i = nul + 1 + GIT_OID_RAWSZ;
    out.push_back(entry);
  }
  return true;
}

}  // namespace quillbook::git
