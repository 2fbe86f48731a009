#include "source/tree_object.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillbook::git {
namespace {

// Decodes the entry that starts at data[i]; `i` moves past it. False when the
// bytes are not an entry.
bool ParseEntry(std::string_view data, std::size_t& i, TreeEntry& entry) {
  entry.mode = 0;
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
  return true;
}

// Offset just past `e` in the tree bytes that start at `base`.
std::size_t EndOf(const TreeEntry& e, const char* base) {
  return static_cast<std::size_t>(e.name.data() - base) + e.name.size() + 1 + GIT_OID_RAWSZ;
}

// Appends entries [first, last) of a tree whose bytes start at `from`, moved to
// the same places in the bytes that start at `to`.
void AppendRebased(std::vector<TreeEntry>& out, std::vector<TreeEntry>::const_iterator first,
                   std::vector<TreeEntry>::const_iterator last, const char* from, const char* to) {
  const std::size_t start = out.size();
  out.insert(out.end(), first, last);
  const std::ptrdiff_t delta = to - from;
  for (std::size_t i = start; i < out.size(); ++i) {
    out[i].name = std::string_view(out[i].name.data() + delta, out[i].name.size());
  }
}

std::uint64_t Word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Length of the common start of a and b.
std::size_t CommonPrefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i + 8 <= n && Word(a.data() + i) == Word(b.data() + i)) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Length of the common end of a and b, at most `limit`.
std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
  const char* const ea = a.data() + a.size();
  const char* const eb = b.data() + b.size();
  std::size_t i = 0;
  while (i + 8 <= limit && Word(ea - i - 8) == Word(eb - i - 8)) i += 8;
  while (i < limit && ea[-1 - static_cast<std::ptrdiff_t>(i)] == eb[-1 - static_cast<std::ptrdiff_t>(i)]) ++i;
  return i;
}

}  // namespace

int CompareKeys(const TreeEntry& ea, const TreeEntry& eb) {
  const std::string_view a = ea.name, b = eb.name;
  const bool aFolder = ea.kind() == EntryKind::Folder, bFolder = eb.kind() == EntryKind::Folder;
  const std::size_t n = std::min(a.size(), b.size());
  if (const int c = std::memcmp(a.data(), b.data(), n); c != 0) return c;
  // Past the common part each key goes on with its next byte, a folder's "/",
  // or nothing (-1).
  auto at = [n](std::string_view s, bool folder) -> int {
    if (s.size() > n) return static_cast<unsigned char>(s[n]);
    return folder ? '/' : -1;
  };
  const int ca = at(a, aFolder), cb = at(b, bFolder);
  if (ca != cb) return ca < cb ? -1 : 1;
  if (ca == -1) return 0;
  // Both go on with "/", one of them the folder's: that key ends there and is
  // a start of the other, so the longer key is the greater.
  const std::size_t la = a.size() + aFolder, lb = b.size() + bFolder;
  return la < lb ? -1 : (la == lb ? 0 : 1);
}

bool KeysAscending(const std::vector<TreeEntry>& entries, std::size_t from, std::size_t to) {
  for (std::size_t i = from + 1; i < to; ++i) {
    if (CompareKeys(entries[i - 1], entries[i]) >= 0) return false;
  }
  return true;
}

bool ParseTreeLike(std::string_view data, std::string_view likeData, const std::vector<TreeEntry>& likeEntries,
                   std::vector<TreeEntry>& out, Likeness& likeness) {
  out.clear();
  out.reserve(likeEntries.size() + 4);
  const char* const base = data.data();
  const char* const likeBase = likeData.data();
  const std::size_t prefix = CommonPrefix(data, likeData);
  const std::size_t suffix = CommonSuffix(data, likeData, std::min(data.size(), likeData.size()) - prefix);

  // Entries that end within the common start decode alike.
  std::size_t j = 0;
  while (j < likeEntries.size() && EndOf(likeEntries[j], likeBase) <= prefix) ++j;
  AppendRebased(out, likeEntries.begin(), likeEntries.begin() + static_cast<std::ptrdiff_t>(j), likeBase, base);
  likeness.head = out.size();
  std::size_t i = j == 0 ? 0 : EndOf(likeEntries[j - 1], likeBase);

  // The rest is decoded until it reaches, at an entry boundary, the common
  // end at a place that is also an entry boundary of the other tree; from
  // there on the bytes, and so the entries, are the other tree's.
  const std::size_t tailStart = data.size() - suffix;
  const std::size_t shift = likeData.size() - data.size();  // modular: adding it maps an offset of data to likeData
  std::size_t k = j;  // first entry of the other tree that starts at or after i + shift
  while (i < data.size()) {
    if (i >= tailStart) {
      const std::size_t there = i + shift;
      while (k < likeEntries.size() && (k == 0 ? 0 : EndOf(likeEntries[k - 1], likeBase)) < there) ++k;
      if (k < likeEntries.size() && (k == 0 ? 0 : EndOf(likeEntries[k - 1], likeBase)) == there) {
        likeness.tail = out.size();
        AppendRebased(out, likeEntries.begin() + static_cast<std::ptrdiff_t>(k), likeEntries.end(), likeBase + there,
                      base + i);
        return true;
      }
    }
    TreeEntry entry;
    if (!ParseEntry(data, i, entry)) return false;
    out.push_back(entry);
  }
  likeness.tail = out.size();
  return true;
}

bool ParseTree(std::string_view data, std::vector<TreeEntry>& out) {
  out.clear();
  out.reserve(data.size() / 32);  // an entry takes 28 bytes and its name
  std::size_t i = 0;
  while (i < data.size()) {
    TreeEntry entry;
    if (!ParseEntry(data, i, entry)) return false;
    out.push_back(entry);
  }
  return true;
}

}  // namespace quillbook::git
