// Where in a document link reference and footnote definitions may stand,
// found before the block parser runs, so that the writer knows whether a
// label that found no definition yet may still get one further on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbook::markdown {

/// Every "]:" of a document, by the label before it: a superset of the
/// definitions the block parser can find (it does not know which lines are
/// paragraph starts). Labels are kept as hashes; two labels with one hash
/// only make a leaf wait longer.
class DefinitionCandidates {
 public:
  /// The text the block parser reads. It is scanned when first asked about,
  /// so a document whose lookups all find their definition never is.
  void SetInput(std::string_view input) {
    input_ = input;
    scanned_ = false;
  }
  /// The offset of the last "]:" that may define link label `normalized`
  /// (NormalizeLabel) or footnote label `label` (as written); npos: none.
  std::size_t LastLink(std::string_view normalized);
  std::size_t LastFootnote(std::string_view label);
  /// Where a leaf that may get a definition from the "]:" at `at` had best
  /// wait until: the end of the group of "]:" around it (definitions mostly
  /// come together), at most kMaxGroupWait bytes further.
  std::size_t GroupEnd(std::size_t at);

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  void Scan();
  void EnsureScanned() {
    if (scanned_) return;
    scanned_ = true;
    Scan();
  }
  std::string_view input_;
  bool scanned_ = false;
  /// (hash of a label, offset of its "]:"), sorted once the scan is done.
  using Entries = std::vector<std::pair<std::uint64_t, std::size_t>>;
  static std::size_t Last(const Entries& entries, std::string_view label);
  Entries links_;      ///< by the normalised label
  Entries footnotes_;  ///< by the label as written
  /// Runs of "]:" less than kGroupGap bytes apart: (first offset, last offset), in order.
  std::vector<std::pair<std::size_t, std::size_t>> groups_;
  /// The last "]:" whose label could not be read on its line (it may span
  /// lines, or hold an escaped bracket): it may define any link label.
  std::size_t any_link_ = npos;
};

}  // namespace quillbook::markdown
