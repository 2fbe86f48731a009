// Footnote numbering (see the header). The walks are iterative.
#include "markdown/render_html_footnotes.hpp"

namespace quillbook::markdown {

FootnoteNumbers::FootnoteNumbers(const std::vector<Node*>& definitions) {
  definitions_.reserve(definitions.size());
  for (Node* def : definitions) definitions_.emplace(def->label, def);
}

bool FootnoteNumbers::Number(Node* ref) {
  if (ref->number != 0) return true;
  auto it = definitions_.find(ref->label);
  if (it == definitions_.end()) return false;
  Node* def = it->second;
  if (def->number == 0) {
    order_.push_back(def);
    def->number = static_cast<int>(order_.size());
  }
  ref->number = def->number;
  ref->ordinal = def->ordinal++;
  return true;
}

void FootnoteNumbers::NumberIn(Node* top) {
  for (Node* n = top->first_child; n != nullptr;) {
    if (n->type == NodeType::FootnoteReference) Number(n);
    bool descend = n->type != NodeType::FootnoteDefinition && n->type != NodeType::Image;
    n = NextInWalk(n, top, descend);
  }
}

}  // namespace quillbook::markdown
