#include "diff/compare.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "diff/line_diff.hpp"

namespace quillbook::diff {
namespace {

// `text` with each CR LF as LF, held in `storage` when anything changed.
std::string_view LineFeeds(std::string_view text, std::optional<std::string>& storage) {
  if (text.find("\r\n") == std::string_view::npos) return text;
  std::string& out = storage.emplace();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

/// Lines [from, to) of each text: removed lines of the earlier one, added
/// lines of the later one (either may be empty, not both).
struct Block {
  std::size_t oldFrom, oldTo, newFrom, newTo;
};

// The text of lines [from, to); lines are views of one text, in order.
std::string_view Lines(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
  if (from >= to) return {};
  const char* start = lines[from].data();
  return {start, static_cast<std::size_t>(lines[to - 1].data() + lines[to - 1].size() - start)};
}

// The first lines of `text` that fit in `room` bytes; when not even the first
// does, as much of it as fits, ending before a UTF-8 character's tail bytes.
std::string_view Head(std::string_view text, std::size_t room) {
  if (text.size() <= room) return text;
  const std::size_t lineEnd = text.rfind('\n', room == 0 ? 0 : room - 1);
  if (lineEnd != std::string_view::npos && lineEnd < room) return text.substr(0, lineEnd + 1);
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::vector<Block> Blocks(const LineEdits& edits) {
  std::vector<Block> blocks;
  std::size_t i = 0, j = 0;
  const std::size_t n = edits.removed.size(), m = edits.added.size();
  while (i < n || j < m) {
    const bool gap = (i < n && edits.removed[i]) || (j < m && edits.added[j]);
    if (!gap && i < n && j < m) {
      ++i;
      ++j;
      continue;
    }
    Block b{i, i, j, j};
    if (!gap) {  // unmatched lines left on one side only (see DiffWords)
      b.oldTo = i = n;
      b.newTo = j = m;
    } else {
      while (i < n && edits.removed[i]) ++i;
      while (j < m && edits.added[j]) ++j;
      b.oldTo = i;
      b.newTo = j;
    }
    blocks.push_back(b);
  }
  return blocks;
}

}  // namespace

Result<Comparison> Compare(std::string_view before, std::string_view after, const Limits& limits) {
  Comparison out;
  if (before.size() > limits.maxTextBytes || after.size() > limits.maxTextBytes) {
    out.outcome = Comparison::Outcome::TooLarge;
    return out;
  }
  std::optional<std::string> oldStorage, newStorage;
  const std::string_view old = LineFeeds(before, oldStorage);
  const std::string_view now = LineFeeds(after, newStorage);
  if (old == now) {
    out.outcome = before == after ? Comparison::Outcome::Same : Comparison::Outcome::LineEndsOnly;
    return out;
  }
  out.outcome = Comparison::Outcome::Changed;
  const auto oldLines = SplitLines(old);
  const auto newLines = SplitLines(now);
  // Most versions change a few lines: the lines both texts start and end
  // with are shared without asking the line diff, which then reads only the
  // rest.
  const auto [head, tail] = SharedEndsOf(oldLines, newLines);
  auto middle = DiffLines(Lines(oldLines, head, oldLines.size() - tail), Lines(newLines, head, newLines.size() - tail));
  if (!middle) return Fail(middle.error());
  LineEdits edits;
  edits.removed.assign(oldLines.size(), false);
  edits.added.assign(newLines.size(), false);
  std::copy(middle->removed.begin(), middle->removed.end(), edits.removed.begin() + static_cast<std::ptrdiff_t>(head));
  std::copy(middle->added.begin(), middle->added.end(), edits.added.begin() + static_cast<std::ptrdiff_t>(head));
  const std::vector<Block> blocks = Blocks(edits);

  std::size_t shown = 0;
  for (std::size_t b = 0; b < blocks.size();) {
    if (shown >= limits.maxShownBytes) {
      out.cut = true;
      break;
    }
    // A hunk: blocks whose shared lines between them are at most twice the
    // context, with the context before the first and after the last.
    Hunk hunk;
    const std::size_t first = blocks[b].newFrom > limits.context ? blocks[b].newFrom - limits.context : 0;
    hunk.line = first + 1;
    Append(hunk.spans, Mark::Same, Lines(newLines, first, blocks[b].newFrom));
    std::size_t e = b;
    for (;;) {
      const Block& k = blocks[e];
      const std::string_view removed = Lines(oldLines, k.oldFrom, k.oldTo);
      const std::string_view added = Lines(newLines, k.newFrom, k.newTo);
      if (!removed.empty() && !added.empty() && removed.size() + added.size() <= limits.maxWordBytes) {
        auto words = DiffWords(removed, added);
        if (!words) return Fail(words.error());
        for (const Span& s : *words) Append(hunk.spans, s.mark, s.text);
      } else {
        out.wholeLines |= !removed.empty() && !added.empty();
        // Each side gets at most half of what may still be shown.
        const std::size_t room = (limits.maxShownBytes - std::min(shown, limits.maxShownBytes)) / 2;
        const std::string_view r = Head(removed, room), a = Head(added, room);
        out.cut |= r.size() < removed.size() || a.size() < added.size();
        Append(hunk.spans, Mark::Removed, r);
        Append(hunk.spans, Mark::Added, a);
      }
      shown += removed.size() + added.size();
      const std::size_t next = e + 1;
      if (next == blocks.size() || blocks[next].newFrom - k.newTo > 2 * limits.context ||
          shown >= limits.maxShownBytes) {
        const std::size_t last = std::min(newLines.size(), k.newTo + limits.context);
        const std::size_t stop = next < blocks.size() ? std::min(last, blocks[next].newFrom) : last;
        Append(hunk.spans, Mark::Same, Lines(newLines, k.newTo, stop));
        break;
      }
      Append(hunk.spans, Mark::Same, Lines(newLines, k.newTo, blocks[next].newFrom));
      e = next;
    }
    for (const Span& s : hunk.spans) shown += s.mark == Mark::Same ? s.text.size() : 0;
    out.hunks.push_back(std::move(hunk));
    b = e + 1;
  }
  return out;
}

}  // namespace quillbook::diff
