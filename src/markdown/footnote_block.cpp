// Footnote definitions, block side: "[^label]:" at the start of a line opens
// a definition; its text follows on the same line, and lines indented by four
// columns (or blank lines) continue it. Lazy continuation lines apply to its
// paragraphs as everywhere. A definition may interrupt a paragraph, so that
// definitions on consecutive lines stay separate.
#include "markdown/blocks.hpp"
#include "markdown/blocks_scan.hpp"

namespace quillbook::markdown {
namespace {

/// Longest footnote label accepted, as for link labels.
constexpr std::size_t kMaxLabel = 999;

}  // namespace

bool BlockParser::TryFootnoteStart() {
  std::size_t pos = first_nonspace_;
  if (PeekAt(line_, pos + 1) != '^') return false;
  std::size_t b = pos + 2;
  std::size_t e = b;
  bool has_text = false;
  while (e < line_.size() && line_[e] != ']' && line_[e] != '[' && e - b <= kMaxLabel) {
    if (!IsSpace(line_[e])) has_text = true;
    ++e;
  }
  if (!has_text || e - b > kMaxLabel || PeekAt(line_, e) != ']' || PeekAt(line_, e + 1) != ':') return false;
  std::string_view label = line_.substr(b, e - b);
  AdvanceOffset(e + 2 - offset_, false);
  while (IsSpaceOrTab(PeekAt(line_, offset_))) AdvanceOffset(1, false);
  Node* def = AddChild(NodeType::FootnoteDefinition);
  def->label = label;
  ctx_.footnotes.emplace(label);
  ctx_.footnote_definitions.push_back(def);
  return true;
}

bool BlockParser::MatchFootnoteContinuation() {
  if (indent_ >= 4) {
    AdvanceOffset(4, true);
    return true;
  }
  if (blank_) {
    AdvanceOffset(first_nonspace_ - offset_, false);
    return true;
  }
  return false;
}

}  // namespace quillbook::markdown
