// The node tree between the block parser, the inline parser and the renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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
  Table,                  ///< children: TableRow; the first row is the head
  TableRow,               ///< children: TableCell
  TableCell,              ///< inline children
  FootnoteDefinition,     ///< `label`; block children; rendered in the footnotes section
  DefinitionList,         ///< children: DefinitionTerm and DefinitionDescription
  DefinitionTerm,         ///< inline children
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
/// Fields that no node type uses together share storage (the unions), which
/// keeps a node at 80 bytes: a large input makes one node every few bytes.
struct Node {
  Node() : literal(), url() {}

  Node* parent = nullptr;
  Node* first_child = nullptr;
  Node* last_child = nullptr;
  Node* prev = nullptr;
  Node* next = nullptr;

  union {
    /// Text, Code, HtmlInline, HtmlBlock, CodeBlock: the literal text.
    /// Paragraph, Heading, TableCell, DefinitionTerm: the text before inline parsing.
    std::string_view literal;
    /// Link, Image: title (unescaped); empty: none.
    std::string_view title;
    /// FootnoteDefinition, FootnoteReference: the label as written.
    std::string_view label;
  };
  union {
    /// Link, Image: destination; CodeBlock: info string (unescaped).
    std::string_view url;
    struct {
      /// FootnoteReference, FootnoteDefinition: the footnote's number (0: not referenced).
      int number;
      /// FootnoteReference: ordinal k of a further reference (0: the first).
      /// FootnoteDefinition: how many references it has.
      int ordinal;
    };
  };

  /// Heading: 1-6. List: start number of an ordered list.
  int level = 0;
  NodeType type = NodeType::Document;
  /// Item: 0 no task marker, 1 unchecked, 2 checked.
  std::uint8_t task = 0;
  /// TableCell: its column's alignment. TableRow: unused.
  Alignment align = Alignment::None;
  /// List: true for an ordered list.
  bool ordered : 1 = false;
  /// List: tight (paragraphs of its items lose their tags). DefinitionDescription likewise.
  bool tight : 1 = false;
  /// CodeBlock: true for a fenced block (the info string applies).
  bool fenced : 1 = false;
  /// TableRow: true for the head row.
  bool header : 1 = false;
  /// Block parser only: the block's last line was blank (list tightness).
  bool last_line_blank : 1 = false;
  /// Block parser only, List and Item: the last child ends with a blank line.
  bool ends_blank : 1 = false;
  /// Blocks: the block parser still has it open (children or text may follow).
  bool open : 1 = false;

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
    if (prev)
      prev->next = next;
    else if (parent)
      parent->first_child = next;
    if (next)
      next->prev = prev;
    else if (parent)
      parent->last_child = prev;
    parent = prev = next = nullptr;
  }
  void InsertBefore(Node* sibling) {
    sibling->parent = parent;
    sibling->prev = prev;
    sibling->next = this;
    if (prev)
      prev->next = sibling;
    else if (parent)
      parent->first_child = sibling;
    prev = sibling;
  }
  void InsertAfter(Node* sibling) {
    sibling->parent = parent;
    sibling->prev = this;
    sibling->next = next;
    if (next)
      next->prev = sibling;
    else if (parent)
      parent->last_child = sibling;
    next = sibling;
  }
};

static_assert(sizeof(Node) <= 80, "a node's size multiplies with the input: keep it compact");

/// Owns every node and every text a tree refers to. Both live in chunked
/// arenas (few allocations, no per-node or per-text heap block); a mark lets
/// the renderer give back, at once, everything made after it.
class Document {
 public:
  Document() : root_(NewNode(NodeType::Document)) {}
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Node* root() const { return root_; }
  Node* NewNode(NodeType type) {
    if (node_chunk_ >= node_chunks_.size() || node_used_ == kNodeChunk) NextNodeChunk();
    // Chunks are raw storage: each node is made once, where it is handed out.
    Node* n = new (&node_chunks_[node_chunk_][node_used_++]) Node();
    n->type = type;
    if (type == NodeType::FootnoteReference || type == NodeType::FootnoteDefinition) {
      n->number = 0;
      n->ordinal = 0;
    }
    return n;
  }
  /// A new block node: storage given back by Free is used first. Only the
  /// block parser makes nodes this way (the inline parser's nodes are given
  /// back by Release, which would not see storage taken from the free list).
  Node* NewBlock(NodeType type) {
    if (free_ == nullptr) return NewNode(type);
    Node* n = free_;
    free_ = n->prev;
    n = new (n) Node();
    n->type = type;
    if (type == NodeType::FootnoteDefinition) {
      n->number = 0;
      n->ordinal = 0;
    }
    return n;
  }
  /// Gives back block node `n` for NewBlock (it must no longer be used).
  /// Only `prev` is overwritten, so a walk through the tree's other links
  /// may go on past a node just given back.
  void Free(Node* n) {
    n->prev = free_;
    free_ = n;
  }
  /// Stores `text` for the lifetime of the document and returns a view of it.
  std::string_view Intern(std::string text) { return Copy(text); }
  /// Copies `text` into the document and returns a view of the copy.
  std::string_view Copy(std::string_view text) {
    std::size_t n = text.size();
    if (n == 0) return std::string_view("", 0);  // empty, but never a null pointer
    if (text_chunk_ >= text_chunks_.size() || text_chunks_[text_chunk_].size - text_used_ < n) NextTextChunk(n);
    char* p = text_chunks_[text_chunk_].data.get() + text_used_;
    std::memcpy(p, text.data(), n);
    text_used_ += n;
    return {p, n};
  }

  /// A point in the document's storage.
  struct Mark {
    std::size_t node_chunk, node_used, text_chunk, text_used;
  };
  Mark GetMark() const { return Mark{node_chunk_, node_used_, text_chunk_, text_used_}; }
  /// Gives back every node and text made after `m` (they must no longer be used);
  /// their storage is reused.
  void Release(const Mark& m) {
    node_chunk_ = m.node_chunk;
    node_used_ = m.node_used;
    text_chunk_ = m.text_chunk;
    text_used_ = m.text_used;
  }

 private:
  static constexpr std::size_t kNodeChunk = 256;  // below malloc's mmap threshold: chunks are reused
  static constexpr std::size_t kTextChunk = 32 * 1024;
  /// One block of text storage.
  struct TextChunk {
    std::unique_ptr<char[]> data;
    std::size_t size;
  };

  void NextNodeChunk() {
    std::size_t next = node_chunks_.empty() ? 0 : node_chunk_ + 1;
    if (next >= node_chunks_.size()) node_chunks_.push_back(std::make_unique_for_overwrite<NodeSlot[]>(kNodeChunk));
    node_chunk_ = next;
    node_used_ = 0;
  }
  void NextTextChunk(std::size_t n) {
    std::size_t next = text_chunks_.empty() ? 0 : text_chunk_ + 1;
    if (next >= text_chunks_.size() || text_chunks_[next].size < n) {
      std::size_t size = n > kTextChunk ? n : kTextChunk;
      text_chunks_.insert(text_chunks_.begin() + static_cast<std::ptrdiff_t>(next),
                          TextChunk{std::make_unique_for_overwrite<char[]>(size), size});
    }
    text_chunk_ = next;
    text_used_ = 0;
  }

  /// Storage for one node (nodes need no destructor: storage is reused as it is).
  struct alignas(Node) NodeSlot {
    unsigned char bytes[sizeof(Node)];
  };
  static_assert(std::is_trivially_destructible_v<Node>);

  std::vector<std::unique_ptr<NodeSlot[]>> node_chunks_;
  std::size_t node_chunk_ = 0;  ///< index of the chunk being filled
  std::size_t node_used_ = 0;   ///< nodes used in it
  std::vector<TextChunk> text_chunks_;
  std::size_t text_chunk_ = 0;
  std::size_t text_used_ = 0;
  Node* free_ = nullptr;  ///< nodes given back by Free, linked through `prev`
  Node* root_;
};

/// The node after `n` in a pre-order walk of the subtree of `root`, entering
/// the children of `n` only when `descend`; nullptr when the walk is done.
/// Iterative, so nesting depth costs no stack.
inline Node* NextInWalk(Node* n, const Node* root, bool descend) {
  if (descend && n->first_child != nullptr) return n->first_child;
  while (n != root && n->next == nullptr) n = n->parent;
  return n == root ? nullptr : n->next;
}

}  // namespace quillbook::markdown
