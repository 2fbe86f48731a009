#include "diff/words.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>

#include "diff/line_diff.hpp"

namespace quillbook::diff {
namespace {

enum class Kind { Word, Blank, Other };

Kind KindOf(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80) {
    return Kind::Word;
  }
  if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') return Kind::Blank;
  return Kind::Other;
}

// The tokens of both texts as lines, one per token, each holding the token's
// number among the distinct tokens of both (numbered in the order they first
// appear, `old` before `now`): equal lines are equal tokens, and no token's
// own bytes ("\n" above all) reach the line diff. Tokens are grouped by
// sorting, not hashed: a hash node per distinct token was most of a page's
// allocations.
std::pair<std::string, std::string> Numbered(std::span<const std::string_view> old,
                                             std::span<const std::string_view> now) {
  const std::size_t n = old.size() + now.size();
  const auto token = [&](std::uint32_t k) { return k < old.size() ? old[k] : now[k - old.size()]; };
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  // Stable: each group of equal tokens starts with its first appearance.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return token(a) < token(b); });
  std::vector<std::uint32_t> first(n);      // per token: where its group first appears
  std::vector<std::uint32_t> number(n, 0);  // per place: 1 where a group first appears, then the running count
  for (std::size_t i = 0; i < n; ++i) {
    const bool starts = i == 0 || token(order[i]) != token(order[i - 1]);
    first[order[i]] = starts ? order[i] : first[order[i - 1]];
    if (starts) number[order[i]] = 1;
  }
  for (std::size_t k = 1; k < n; ++k) number[k] += number[k - 1];
  std::pair<std::string, std::string> lines;
  lines.first.reserve(old.size() * 4);
  lines.second.reserve(now.size() * 4);
  for (std::uint32_t k = 0; k < n; ++k) {
    std::string& out = k < old.size() ? lines.first : lines.second;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number[first[k]] - 1).ptr;
    out.append(digits, end);
    out.push_back('\n');
  }
  return lines;
}

// Calls `f` with each token of `text` in order (see Tokenize).
template <class F>
void ForEachToken(std::string_view text, F&& f) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Kind kind = KindOf(static_cast<unsigned char>(text[i]));
    std::size_t j = i + 1;
    if (kind != Kind::Other) {
      while (j < text.size() && KindOf(static_cast<unsigned char>(text[j])) == kind) ++j;
    }
    f(text.substr(i, j - i));
    i = j;
  }
}

// One stretch of the merged text.
struct Piece {
  Mark mark;
  std::string_view text;
};

// A stretch of pieces [from, to): shared ones (`change` false), or removed
// and added ones with their bytes on each side.
struct Run {
  bool change = false;
  std::size_t from = 0, to = 0;
  std::size_t removed = 0, added = 0;  ///< a shared run counts its bytes in both
};

// The larger side of a change.
std::size_t Weight(const Run& r) { return std::max(r.removed, r.added); }

// Writes `pieces` as runs, each run of changes as its removed text followed by
// its added text. A shared stretch between two changes that is no longer
// than either of them becomes part of one change with both (the "semantic
// cleanup" of diff-match-patch): a rewritten sentence then reads as the old
// one and the new one, not as a few words that happen to recur; a change of
// single words among longer shared text stays as it is. A stack makes it one
// pass.
std::vector<Span> Join(const std::vector<Piece>& pieces) {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const bool change = p.mark != Mark::Same;
    if (runs.empty() || runs.back().change != change) runs.push_back({change, i, i, 0, 0});
    Run& r = runs.back();
    r.to = i + 1;
    if (p.mark != Mark::Added) r.removed += p.text.size();
    if (p.mark != Mark::Removed) r.added += p.text.size();
    if (!change || runs.size() < 3) continue;
    // Only a change that has just begun or grown can take in the shared run before it.
    while (runs.size() >= 3) {
      const Run& right = runs[runs.size() - 1];
      const Run& shared = runs[runs.size() - 2];
      const Run& left = runs[runs.size() - 3];
      if (!right.change || shared.change || shared.removed > Weight(left) || shared.removed > Weight(right)) break;
      const Run merged{true, left.from, right.to, left.removed + shared.removed + right.removed,
                       left.added + shared.added + right.added};
      runs.resize(runs.size() - 3);
      runs.push_back(merged);
    }
  }
  std::vector<Span> out;
  std::string removed, added;
  for (const Run& r : runs) {
    if (!r.change) {
      for (std::size_t i = r.from; i < r.to; ++i) Append(out, Mark::Same, pieces[i].text);
      continue;
    }
    removed.clear();
    added.clear();
    for (std::size_t i = r.from; i < r.to; ++i) {
      if (pieces[i].mark != Mark::Added) removed += pieces[i].text;
      if (pieces[i].mark != Mark::Removed) added += pieces[i].text;
    }
    Append(out, Mark::Removed, removed);
    Append(out, Mark::Added, added);
  }
  return out;
}

}  // namespace

void Append(std::vector<Span>& spans, Mark mark, std::string_view text) {
  if (text.empty()) return;
  if (!spans.empty() && spans.back().mark == mark) {
    spans.back().text += text;
  } else {
    spans.push_back({mark, std::string(text)});
  }
}

std::vector<std::string_view> Tokenize(std::string_view text) {
  // Counted first, so the list is allocated once.
  std::size_t count = 0;
  ForEachToken(text, [&](std::string_view) { ++count; });
  std::vector<std::string_view> tokens;
  tokens.reserve(count);
  ForEachToken(text, [&](std::string_view token) { tokens.push_back(token); });
  return tokens;
}

Result<std::vector<Span>> DiffWords(std::string_view before, std::string_view after) {
  const auto allOld = Tokenize(before);
  const auto allNew = Tokenize(after);
  // The tokens both start and end with are shared without asking the diff,
  // which then numbers and reads only the rest.
  const auto [head, tail] = SharedEndsOf(allOld, allNew);
  const std::span<const std::string_view> old(allOld.begin() + static_cast<std::ptrdiff_t>(head),
                                              allOld.end() - static_cast<std::ptrdiff_t>(tail));
  const std::span<const std::string_view> now(allNew.begin() + static_cast<std::ptrdiff_t>(head),
                                              allNew.end() - static_cast<std::ptrdiff_t>(tail));
  const auto [oldLines, newLines] = Numbered(old, now);
  auto edits = DiffLines(oldLines, newLines);
  if (!edits) return Fail(edits.error());
  std::vector<Piece> pieces;
  pieces.reserve(allOld.size() + allNew.size());
  for (std::size_t k = 0; k < head; ++k) pieces.push_back({Mark::Same, allNew[k]});
  std::size_t i = 0, j = 0;
  while (i < old.size() || j < now.size()) {
    const bool gap = (i < old.size() && edits->removed[i]) || (j < now.size() && edits->added[j]);
    if (!gap && i < old.size() && j < now.size()) {
      // Both point at the next shared token.
      pieces.push_back({Mark::Same, now[j]});
      ++i;
      ++j;
      continue;
    }
    if (!gap) {
      // Shared tokens left on one side only: never from a consistent diff,
      // but the rest is then shown as changed rather than read past the end.
      for (; i < old.size(); ++i) pieces.push_back({Mark::Removed, old[i]});
      for (; j < now.size(); ++j) pieces.push_back({Mark::Added, now[j]});
      break;
    }
    for (; i < old.size() && edits->removed[i]; ++i) pieces.push_back({Mark::Removed, old[i]});
    for (; j < now.size() && edits->added[j]; ++j) pieces.push_back({Mark::Added, now[j]});
  }
  for (std::size_t k = allNew.size() - tail; k < allNew.size(); ++k) pieces.push_back({Mark::Same, allNew[k]});
  return Join(pieces);
}

}  // namespace quillbook::diff
