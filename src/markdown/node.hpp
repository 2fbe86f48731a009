// The node tree between the block parser, the inline parser and the renderer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace quillbook::markdown {

enum class NodeType : std::uint8_t {
  // Blocks.
  Document,
  BlockQuote,
  List,
  Item,
  CodeBlock,
  HtmlBlock,
  Paragraph,
  Heading,
  ThematicBreak,
  Table,           ///< children: TableRow; the first row is the head
  TableRow,        ///< children: TableCell
  TableCell,       ///< inline children
  FootnoteDefinition,  ///< `label`; block children; rendered in the footnotes section
  DefinitionList,      ///< children: DefinitionTerm and DefinitionDescription
  DefinitionTerm,      ///< inline children
  DefinitionDescription,  ///< block children; `tight` says whether paragraphs lose their tags
  // Inlines.
  Text,
  SoftBreak,
  LineBreak,
  Code,
  HtmlInline,
  Emph,
  Strong,
  Strikethrough,
  Link,
  Image,
  FootnoteReference,  ///< `label` of a defined footnote
};

enum class Alignment : std::uint8_t { None, Left, Center, Right };

/// One node. Text fields are views into storage owned by the Document.
struct Node {
  NodeType type = NodeType::Document;
  Node* parent = nullptr;
  Node* first_child = nullptr;
  Node* last_child = nullptr;
  Node* prev = nullptr;
  Node* next = nullptr;

  /// Text, Code, HtmlInline, HtmlBlock, CodeBlock: the literal text.
  std::string_view literal;
  /// Link, Image: destination; CodeBlock: info string (unescaped).
  std::string_view url;
  /// Link, Image: title (unescaped); empty: none.
  std::string_view title;
  /// FootnoteDefinition, FootnoteReference: the label as written.
  std::string_view label;

  /// Heading: 1-6. List: start number of an ordered list.
  int level = 0;
  /// List: true for an ordered list.
  bool ordered = false;
  /// List: tight (paragraphs of its items lose their tags). DefinitionDescription likewise.
  bool tight = false;
  /// CodeBlock: true for a fenced block (the info string applies).
  bool fenced = false;
  /// Item: 0 no task marker, 1 unchecked, 2 checked.
  std::uint8_t task = 0;
  /// TableCell: its column's alignment. TableRow: unused.
  Alignment align = Alignment::None;
  /// TableRow: true for the head row.
  bool header = false;
  /// Block parser only: the block's last line was blank (list tightness).
  bool last_line_blank = false;
  /// Block parser only, List and Item: the last child ends with a blank line.
  bool ends_blank = false;
  /// FootnoteReference, FootnoteDefinition: the footnote's number (0: not referenced).
  int number = 0;
  /// FootnoteReference: ordinal k of a further reference (0: the first).
  /// FootnoteDefinition: how many references it has.
  int ordinal = 0;

  void AppendChild(Node* child) {
    child->parent = this;
    child->prev = last_child;
    child->next = nullptr;
    if (last_child) {
      last_child->next = child;
    } else {
      first_child = child;
    }
    last_child = child;
  }
  void Unlink() {
    if (prev) prev->next = next; else if (parent) parent->first_child = next;
    if (next) next->prev = prev; else if (parent) parent->last_child = prev;
    parent = prev = next = nullptr;
  }
  void InsertAfter(Node* sibling) {
    sibling->parent = parent;
    sibling->prev = this;
    sibling->next = next;
    if (next) next->prev = sibling; else if (parent) parent->last_child = sibling;
    next = sibling;
  }
};

/// Owns every node and every text a tree refers to.
class Document {
 public:
  Document() : root_(NewNode(NodeType::Document)) {}
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Node* root() const { return root_; }
  Node* NewNode(NodeType type) {
    Node& n = nodes_.emplace_back();
    n.type = type;
    return &n;
  }
  /// Stores `text` for the lifetime of the document and returns a view of it.
  std::string_view Intern(std::string text) { return strings_.emplace_back(std::move(text)); }

 private:
  std::deque<Node> nodes_;
  std::deque<std::string> strings_;
  Node* root_;
};

}  // namespace quillbook::markdown
