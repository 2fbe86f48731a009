// Phase two driver: after the whole block tree is built (so every link
// reference definition and footnote label is known), the inline parser runs
// on each leaf text in document order. The walk is iterative.
#include "markdown/blocks.hpp"
#include "markdown/task_list.hpp"

namespace quillbook::markdown {

void ParseAllInlines(Document& doc, InlineContext& ctx) {
  bool extensions = ctx.options == nullptr || ctx.options->extensions;
  Node* root = doc.root();
  Node* n = root;
  for (;;) {
    bool descend = false;
    switch (n->type) {
      case NodeType::Paragraph:
        if (extensions) ApplyTaskMarker(n);
        ParseInlines(n, n->literal, ctx);
        break;
      case NodeType::Heading:
      case NodeType::TableCell:
      case NodeType::DefinitionTerm:
        ParseInlines(n, n->literal, ctx);
        break;
      case NodeType::Document:
      case NodeType::BlockQuote:
      case NodeType::List:
      case NodeType::Item:
      case NodeType::Table:
      case NodeType::TableRow:
      case NodeType::FootnoteDefinition:
      case NodeType::DefinitionList:
      case NodeType::DefinitionDescription:
        descend = true;
        break;
      default:
        break;
    }
    if (descend && n->first_child != nullptr) {
      n = n->first_child;
      continue;
    }
    while (n != root && n->next == nullptr) n = n->parent;
    if (n == root) break;
    n = n->next;
  }
}

}  // namespace quillbook::markdown
