// Definition lists, block side. A paragraph whose every line is a term,
// followed by lines that start (not indented) with ":" and a space or tab:
// each such line opens a description of those terms. A description continues
// like a list item, on lines indented to its content column. A blank line
// before the ":" line makes the description loose.
#include "markdown/blocks.hpp"
#include "markdown/blocks_scan.hpp"

namespace quillbook::markdown {

bool BlockParser::TryDescriptionStart(bool indented) {
  if (indented || indent_ != 0 || !IsSpaceOrTab(PeekAt(line_, first_nonspace_ + 1))) return false;
  Node* cont = stack_[container_].node;
  bool tight = !prev_line_blank_;
  if (cont->type == NodeType::Paragraph) {
    // The open paragraph becomes the terms; close it first (reference
    // definitions at its start are taken out as usual).
    CloseTop();
    cont = stack_[container_].node;
    tight = true;
    if (cont->last_child == nullptr || cont->last_child->type != NodeType::Paragraph) {
      return false;  // only reference definitions: the line starts a paragraph
    }
  }
  Node* list = nullptr;
  if (cont->type == NodeType::DefinitionList) {
    list = cont;
  } else {
    Node* last = cont->last_child;
    if (last == nullptr) return false;
    if (last->type == NodeType::Paragraph) {
      // Terms: one per line of the paragraph. Join a list just before it.
      while (stack_.size() - 1 > container_) CloseTop();
      Node* prev = last->prev;
      if (prev != nullptr && prev->type == NodeType::DefinitionList) {
        list = prev;
        last->Unlink();
      } else {
        list = doc_.NewBlock(NodeType::DefinitionList);
        last->InsertAfter(list);
        last->Unlink();
      }
      std::string_view text = last->literal;
      while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view term = text.substr(0, nl);
        while (!term.empty() && IsSpace(term.back())) term.remove_suffix(1);
        Node* dt = doc_.NewBlock(NodeType::DefinitionTerm);
        dt->literal = term;
        list->AppendChild(dt);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
      }
      list->last_line_blank = false;
      Push(list);
      container_ = stack_.size() - 1;
    } else if (last->type == NodeType::DefinitionList) {
      while (stack_.size() - 1 > container_) CloseTop();
      list = last;
      list->last_line_blank = false;
      Push(list);
      container_ = stack_.size() - 1;
    } else {
      return false;
    }
  }
  // The marker ":" and its blanks, measured as for a list item.
  int marker_offset = indent_;
  AdvanceOffset(first_nonspace_ + 1 - offset_, false);
  bool save_tab = partially_consumed_tab_;
  std::size_t save_offset = offset_;
  int save_column = column_;
  while (column_ - save_column <= 5 && IsSpaceOrTab(PeekAt(line_, offset_))) AdvanceOffset(1, true);
  int spaces = column_ - save_column;
  int padding;
  if (spaces >= 5 || spaces < 1 || offset_ >= line_.size()) {
    padding = 2;
    offset_ = save_offset;
    column_ = save_column;
    partially_consumed_tab_ = save_tab;
    if (spaces > 0) AdvanceOffset(1, true);
  } else {
    padding = 1 + spaces;
  }
  Node* dd = AddChild(NodeType::DefinitionDescription);
  dd->tight = tight;
  OpenBlock& b = stack_.back();
  b.marker_offset = marker_offset;
  b.padding = padding;
  b.start_line = line_number_;
  return true;
}

}  // namespace quillbook::markdown
