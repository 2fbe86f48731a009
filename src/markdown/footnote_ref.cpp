// Footnote references (extension): "[^label]" where a footnote with exactly that label
// (byte for byte, so case matters) is defined; otherwise the brackets stay ordinary text.
#include "markdown/inline_parser.hpp"

namespace quillbook::markdown::detail {

// Called for a "]" at `close` that closed no link or image; on a match replaces the bracket's
// text with a FootnoteReference node and returns true. After an image opener "![" the "!" stays
// as text before the reference.
bool InlineParser::MatchFootnoteReference(const Bracket& opener, std::size_t close) {
  if ((ctx_.footnotes.empty() && !ctx_.definitions_open) || opener.pos >= close || text_[opener.pos] != '^') {
    return false;
  }
  std::string_view label = text_.substr(opener.pos + 1, close - opener.pos - 1);
  if (!HasNonSpace(label)) return false;
  if (!ctx_.footnotes.contains(label)) {
    ctx_.MissFootnote(label);
    return false;
  }
  // The label's characters were scanned as text after the "["; they and any delimiters
  // among them go.
  FlushText(close);
  while (last_delim_ > opener.prev_delim) RemoveDelimiter(last_delim_);
  DropEntriesFrom(static_cast<std::size_t>(opener.prev_delim + 1));
  Node* before = opener.node;
  while (before->next != nullptr) before->next->Unlink();
  // The bracket's node ends before the bracket; after "![" the "!" stays.
  const std::string_view lit = before->literal;
  const char* start = text_.data() + opener.pos - (opener.image ? 2 : 1);
  before->literal = lit.substr(0, static_cast<std::size_t>(start - lit.data()) + (opener.image ? 1 : 0));
  Node* ref = doc_.NewNode(NodeType::FootnoteReference);
  ref->label = label;
  before->InsertAfter(ref);
  if (before->literal.empty()) before->Unlink();
  // Writing numbers a reference, which a parse that is dropped cannot undo:
  // while definitions may still come, what follows is written with the rest.
  if (ctx_.definitions_open) next_piece_ = kNoPiece;
  open_text_ = nullptr;
  brackets_.pop_back();
  BracketGone();
  pos_ = close + 1;
  text_start_ = pos_;
  return true;
}

}  // namespace quillbook::markdown::detail
