// Footnote numbering: a reference gets its footnote's number and its ordinal
// among that footnote's references; a footnote gets a number at its first
// reference. Definitions that nobody references keep number 0 (not written).
#include <string_view>
#include <unordered_map>

#include "markdown/render_html.hpp"

namespace quillbook::markdown {
namespace {

/// Walks the subtree of `top` (without `top` itself being a definition that
/// is skipped) in document order, skipping nested definitions and images,
/// and numbers the references it meets.
void NumberIn(Node* top, std::unordered_map<std::string_view, Node*>& defs, std::vector<Node*>& order) {
  Node* n = top->first_child;
  while (n != nullptr) {
    bool descend = n->type != NodeType::FootnoteDefinition && n->type != NodeType::Image;
    if (n->type == NodeType::FootnoteReference) {
      auto it = defs.find(n->label);
      if (it != defs.end()) {
        Node* def = it->second;
        if (def->number == 0) {
          order.push_back(def);
          def->number = static_cast<int>(order.size());
        }
        n->number = def->number;
        n->ordinal = def->ordinal++;
      }
    }
    if (descend && n->first_child != nullptr) {
      n = n->first_child;
      continue;
    }
    while (n != top && n->next == nullptr) n = n->parent;
    if (n == top) break;
    n = n->next;
  }
}

}  // namespace

std::vector<Node*> NumberFootnotes(Document& doc) {
  std::unordered_map<std::string_view, Node*> defs;
  // Collect the definitions; the first of equal labels wins.
  Node* root = doc.root();
  Node* n = root;
  for (;;) {
    if (n->type == NodeType::FootnoteDefinition) defs.emplace(n->label, n);
    bool descend = n->type == NodeType::Document || n->type == NodeType::BlockQuote ||
                   n->type == NodeType::List || n->type == NodeType::Item ||
                   n->type == NodeType::FootnoteDefinition || n->type == NodeType::DefinitionList ||
                   n->type == NodeType::DefinitionDescription;
    if (descend && n->first_child != nullptr) {
      n = n->first_child;
      continue;
    }
    while (n != root && n->next == nullptr) n = n->parent;
    if (n == root) break;
    n = n->next;
  }
  std::vector<Node*> order;
  if (defs.empty()) return order;
  NumberIn(root, defs, order);
  for (std::size_t i = 0; i < order.size(); ++i) NumberIn(order[i], defs, order);
  return order;
}

}  // namespace quillbook::markdown
