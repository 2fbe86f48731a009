// Test helper: inline tree printer.
#include "inline_render.hpp"

#include "markdown/node.hpp"
#include "markdown/options.hpp"

namespace quillbook::markdown::testing {
namespace {

// Escapes the four characters so that text which merely looks like a tag differs from a real node
// in the output.
void Escape(std::string_view s, std::string& out) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void Open(const Node* n, std::string& out) {
  switch (n->type) {
    case NodeType::Text: Escape(n->literal, out); break;
    case NodeType::SoftBreak: out += "\n"; break;
    case NodeType::LineBreak: out += "<br>"; break;
    case NodeType::Code:
      out += "<code>";
      Escape(n->literal, out);
      out += "</code>";
      break;
    // Printed unescaped: a recognised tag comes out as <b>, while the same characters left as text
    // come out with &lt;.
    case NodeType::HtmlInline: out += n->literal; break;
    case NodeType::Emph: out += "<em>"; break;
    case NodeType::Strong: out += "<strong>"; break;
    case NodeType::Strikethrough: out += "<del>"; break;
    case NodeType::Link:
    case NodeType::Image:
      out += n->type == NodeType::Link ? "<a href=\"" : "<img src=\"";
      Escape(n->url, out);
      out += "\"";
      // An empty title prints no attribute, so it looks the same as no title.
      if (!n->title.empty()) {
        out += " title=\"";
        Escape(n->title, out);
        out += "\"";
      }
      out += ">";
      break;
    case NodeType::FootnoteReference:
      out += "<fn ";
      out += n->label;
      out += ">";
      break;
    // A node type not listed above leaves a visible mark, so the comparison with the expected
    // string fails.
    default: out += "<?>"; break;
  }
}

// Leaf types need nothing here, because Open has already printed them whole.
void Close(const Node* n, std::string& out) {
  switch (n->type) {
    case NodeType::Emph: out += "</em>"; break;
    case NodeType::Strong: out += "</strong>"; break;
    case NodeType::Strikethrough: out += "</del>"; break;
    case NodeType::Link: out += "</a>"; break;
    case NodeType::Image: out += "</img>"; break;
    default: break;
  }
}

}  // namespace

std::string RenderInlines(std::string_view text, const InlineSetup& setup) {
  Document doc;
  Options options;
  options.extensions = setup.extensions;
  InlineContext ctx;
  ctx.doc = &doc;
  ctx.options = &options;
  for (const auto& label : setup.footnotes) ctx.footnotes.insert(label);
  std::string defs = setup.definitions;
  // Must run before ParseInlines, or the references in the text would find no definitions.
  ParseReferenceDefinitions(defs, ctx);
  std::string source(text);
  ctx.input_size = source.size() + defs.size();
  Node* para = doc.NewNode(NodeType::Paragraph);
  doc.root()->AppendChild(para);
  ParseInlines(para, source, ctx);

  std::string out;
  const Node* n = para->first_child;
  // Depth-first walk: Open on the way down, Close on the way up. For *a* b it opens the emphasis,
  // prints a, climbs to close the emphasis, then moves on to the text after it. With no children
  // the loop is skipped and the result is empty.
  while (n != nullptr) {
    Open(n, out);
    if (n->first_child != nullptr) {
      n = n->first_child;
      continue;
    }
    Close(n, out);
    while (n != para && n->next == nullptr) {
      n = n->parent;
      // The paragraph is only the stopping point, so it gets no tag.
      if (n != para) Close(n, out);
    }
    if (n == para) break;
    n = n->next;
  }
  return out;
}

}  // namespace quillbook::markdown::testing
