// Phase two driver: once the whole block tree is built (so every link
// reference definition and footnote label is known), the inline parser runs
// on each leaf text of a subtree in document order. The walk is iterative.
#include "markdown/blocks.hpp"
#include "markdown/task_list.hpp"

namespace quillbook::markdown {

void ParseLeaf(Node* n, InlineContext& ctx) {
  switch (n->type) {
    case NodeType::Paragraph:
      if (ctx.options == nullptr || ctx.options->extensions) ApplyTaskMarker(n);
      ParseInlines(n, n->literal, ctx);
      break;
    case NodeType::Heading:
    case NodeType::TableCell:
    case NodeType::DefinitionTerm: ParseInlines(n, n->literal, ctx); break;
    case NodeType::TableRow: FillTableRow(n, *ctx.doc); break;
    default: break;
  }
}

void ParseInlinesIn(Node* top, InlineContext& ctx) {
  Node* root = top;
  for (Node* n = top; n != nullptr;) {
    bool descend = false;
    switch (n->type) {
      case NodeType::Paragraph:
      case NodeType::Heading:
      case NodeType::TableCell:
      case NodeType::DefinitionTerm: ParseLeaf(n, ctx); break;
      case NodeType::FootnoteDefinition:
        descend = n == top;  // a nested definition waits for the footnotes section
        break;
      case NodeType::TableRow:
        ParseLeaf(n, ctx);
        descend = true;
        break;
      case NodeType::Document:
      case NodeType::BlockQuote:
      case NodeType::List:
      case NodeType::Item:
      case NodeType::Table:
      case NodeType::DefinitionList:
      case NodeType::DefinitionDescription: descend = true; break;
      default: break;
    }
    n = NextInWalk(n, root, descend);
  }
}

}  // namespace quillbook::markdown
