// Footnote numbering (see the header). The walks are iterative.
#include "markdown/render_html_footnotes.hpp"

namespace quillbook::markdown {

bool FootnoteNumbers::Number(Node* ref) {
  // A second call must not advance the definition's ordinal again.
  if (ref->number != 0) return true;
  for (; taken_ < all_.size(); ++taken_) definitions_.emplace(all_[taken_]->label, all_[taken_]);
  auto it = definitions_.find(ref->label);
  if (it == definitions_.end()) return false;
  Node* def = it->second;
  if (def->number == 0) {
    // Pushed before the size is read, so the first footnote gets 1 and 0 keeps meaning unnumbered.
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
    // Only nodes below top are tested, so a definition passed as top is still walked.
    bool descend = n->type != NodeType::FootnoteDefinition && n->type != NodeType::Image;
    n = NextInWalk(n, top, descend);
  }
}

}  // namespace quillbook::markdown
