// Which lines two texts do not share: the one place that calls libgit2's diff.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quillbook::diff {

/// The lines of `text`, each with its "\n"; a last line without one counts
/// too. An empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);

/// How many pieces two sequences share at their start (`head`) and, after
/// those, at their end (`tail`): most changes touch a few pieces, and the diff
/// then reads only what lies between.
struct SharedEnds {
  std::size_t head = 0;
  std::size_t tail = 0;
};
SharedEnds SharedEndsOf(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b);

/// Per line of each text: true for the lines outside the common subsequence
/// the diff found.
struct LineEdits {
  std::vector<bool> removed;  ///< per line of `before`
  std::vector<bool> added;    ///< per line of `after`
};

/// Compares two texts line by line (bytes, any content; a last line that
/// lacks its "\n" differs from the same line with one). Errors: libgit2's
/// message, "diff: " before it.
Result<LineEdits> DiffLines(std::string_view before, std::string_view after);

}  // namespace quillbook::diff
