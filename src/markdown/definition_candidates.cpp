// The scan for "]:" (see the header). One pass over the input, plus a look
// back of at most one label's length for each "]:".
#include "markdown/definition_candidates.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "markdown/inlines.hpp"

namespace quillbook::markdown {
namespace {

/// Longest label a definition may have (link and footnote labels alike).
constexpr std::size_t kMaxLabel = 999;
/// "]:" closer than this belong to one group (GroupEnd).
constexpr std::size_t kGroupGap = 1024;
/// How much further than its own definition a leaf waits for its group.
constexpr std::size_t kMaxGroupWait = 64 * 1024;

std::uint64_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

void DefinitionCandidates::Scan() {
  const char* begin = input_.data();
  const char* end = begin + input_.size();
  for (const char* p = begin; p < end;) {
    const auto* close = static_cast<const char*>(std::memchr(p, ']', static_cast<std::size_t>(end - p)));
    if (close == nullptr || close + 1 >= end) break;
    p = close + 1;
    if (*p != ':') continue;
    const auto at = static_cast<std::size_t>(close - begin);
    if (!groups_.empty() && at - groups_.back().second < kGroupGap) {
      groups_.back().second = at;
    } else {
      groups_.emplace_back(at, at);
    }
    // The label starts after the nearest "[" on the same line.
    const char* open = close;
    const char* limit = close - std::min<std::size_t>(kMaxLabel + 1, at);
    while (open > limit && open[-1] != '[' && open[-1] != '\n' && open[-1] != '\r') --open;
    if (open == limit || open[-1] != '[' || (open - 1 > begin && open[-2] == '\\')) {
      any_link_ = at;
      continue;
    }
    const std::string_view label(open, static_cast<std::size_t>(close - open));
    links_.emplace_back(Hash(NormalizeLabel(label)), at);
    if (!label.empty() && label[0] == '^') footnotes_.emplace_back(Hash(label.substr(1)), at);
  }
  std::sort(links_.begin(), links_.end());
  std::sort(footnotes_.begin(), footnotes_.end());
}

// The offset of the last entry with the label's hash, npos: none.
std::size_t DefinitionCandidates::Last(const Entries& entries, std::string_view label) {
  const std::uint64_t h = Hash(label);
  auto it = std::upper_bound(entries.begin(), entries.end(), std::pair{h, npos});
  return it == entries.begin() || (it - 1)->first != h ? npos : (it - 1)->second;
}

std::size_t DefinitionCandidates::LastLink(std::string_view normalized) {
  EnsureScanned();
  std::size_t last = Last(links_, normalized);
  if (any_link_ != npos) last = last == npos ? any_link_ : std::max(last, any_link_);
  return last;
}

std::size_t DefinitionCandidates::LastFootnote(std::string_view label) {
  EnsureScanned();
  return Last(footnotes_, label);
}

std::size_t DefinitionCandidates::GroupEnd(std::size_t at) {
  EnsureScanned();
  auto it = std::upper_bound(groups_.begin(), groups_.end(), std::pair{at, npos});
  if (it == groups_.begin()) return at;
  const std::size_t end = (it - 1)->second;
  return end <= at ? at : std::min(end, at + kMaxGroupWait);
}

}  // namespace quillbook::markdown
