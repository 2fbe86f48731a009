// What one version of a text changed against the one before: the changed
// lines with a few lines around them, the words within them marked, at a
// cost bounded whatever the texts.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "diff/words.hpp"
#include "util/error.hpp"

namespace quillbook::diff {

/// Where comparing stops doing more.
struct Limits {
  /// A text longer than this is not compared at all.
  std::size_t maxTextBytes = std::size_t{1} << 20;
  /// A change (the removed and the added lines of one place) longer than
  /// this is shown as whole lines, not word by word.
  std::size_t maxWordBytes = std::size_t{64} << 10;
  /// No further change is shown once the hunks hold this much text.
  std::size_t maxShownBytes = std::size_t{256} << 10;
  /// Unchanged lines shown before and after each change.
  std::size_t context = 3;
};

/// One place of change with its surrounding lines.
struct Hunk {
  std::size_t line = 0;     ///< the number (from 1) in the later text of the hunk's first line
  std::vector<Span> spans;  ///< its lines, "\n" included
};

/// The outcome of comparing two texts.
struct Comparison {
  enum class Outcome {
    Changed,       ///< `hunks` holds the changes
    Same,          ///< the texts are equal
    LineEndsOnly,  ///< equal once each CR LF is read as LF
    TooLarge,      ///< a text is longer than maxTextBytes: not compared
  };
  Outcome outcome = Outcome::Same;
  std::vector<Hunk> hunks;
  bool wholeLines = false;  ///< a change longer than maxWordBytes is shown as whole lines
  bool cut = false;         ///< changes after maxShownBytes are not shown
};

/// Compares `after` with `before`, line by line and, within each change,
/// word by word (DiffWords). CR LF counts as LF. Errors: the line diff's.
Result<Comparison> Compare(std::string_view before, std::string_view after, const Limits& limits = {});

}  // namespace quillbook::diff
