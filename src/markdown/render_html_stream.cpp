// Writing while the block parser runs. Between two lines every block the
// parser has closed is final, except in a few named cases; the writer walks
// the tree in document order as far as that holds, writes, and gives the
// nodes it has written back to the document, which makes new blocks from
// them. So a document of any length holds only its open blocks, what waits
// for one of the cases, and the footnote definitions.
#include <cassert>

#include "markdown/blocks.hpp"
#include "markdown/render_html.hpp"

namespace quillbook::markdown {
namespace {

/// Parses of a leaf that missed a definition, then missed again once the
/// parser had passed the definitions it might get, before it waits for the
/// end of the parse.
constexpr int kMaxRetries = 3;

/// A container whose start tag is known before its children are.
bool EnterableWhileOpen(NodeType t) {
  return t == NodeType::Document || t == NodeType::BlockQuote || t == NodeType::List || t == NodeType::Item ||
         t == NodeType::Table || t == NodeType::DefinitionList;
}

/// A block whose text the inline parser turns into its children (ParseInlinesIn).
bool HasInlines(NodeType t) {
  return t == NodeType::Paragraph || t == NodeType::Heading || t == NodeType::TableRow || t == NodeType::DefinitionTerm;
}

/// A block with block children.
bool IsContainer(NodeType t) {
  return t == NodeType::Document || t == NodeType::BlockQuote || t == NodeType::List || t == NodeType::Item ||
         t == NodeType::Table || t == NodeType::DefinitionList || t == NodeType::DefinitionDescription;
}

/// Drops the inline children of leaf `n` (a head row keeps its cells, which
/// lose theirs); their storage goes back with the mark taken before the parse.
void ClearInlines(Node* n) {
  if (n->type == NodeType::TableRow && n->header) {
    for (Node* cell = n->first_child; cell != nullptr; cell = cell->next)
      cell->first_child = cell->last_child = nullptr;
    return;
  }
  n->first_child = n->last_child = nullptr;
}

/// Whether nothing but an open paragraph follows `n`: that one may still go
/// (a paragraph of link reference definitions only is taken out).
bool EffectivelyLast(const Node* n) {
  const Node* next = n->next;
  return next == nullptr || (next->open && next->type == NodeType::Paragraph && next->next == nullptr);
}

}  // namespace

// Whether child `n` of the block being written can be written now (or, when
// open, entered).
bool HtmlWriter::Ready(const Node* n) {
  if (n->open) return EnterableWhileOpen(n->type);
  const Node* parent = n->parent;
  // A paragraph in an item of a list that is still open: whether it keeps
  // its tags depends on the whole list.
  if (n->type == NodeType::Paragraph && parent->type == NodeType::Item && parent->parent->open) return false;
  if (parent->open) {
    // A definition line may still turn the last paragraph into terms, which
    // join a definition list right before it, or reopen a last definition list.
    if ((n->type == NodeType::Paragraph || n->type == NodeType::DefinitionList) && EffectivelyLast(n)) return false;
    if (n->type == NodeType::DefinitionList && n->next->type == NodeType::Paragraph && EffectivelyLast(n->next)) {
      return false;
    }
  }
  return true;
}

// Whether the leaf that missed a definition is worth parsing again: the
// parser has passed every "]:" that could define a label it missed, and it
// has not missed too often.
bool HtmlWriter::MayRetry() const {
  const InlineContext& ctx = *stream_;
  return !ctx.definitions_open || (ctx.definitions_passed > wake_at_ && retries_ < kMaxRetries);
}

// Parses and writes leaf `n`. While definitions may still come, a parse that
// missed one is undone (its nodes, the task marker, the expansion count) and
// false returned: the leaf waits.
bool HtmlWriter::WriteLeaf(Node* n) {
  InlineContext& ctx = *stream_;
  Document& doc = *ctx.doc;
  const Document::Mark mark = doc.GetMark();
  const std::string_view literal = n->literal;
  Node* item = n->parent->type == NodeType::Item ? n->parent : nullptr;
  const std::uint8_t task = item != nullptr ? item->task : 0;
  const std::size_t expanded = ctx.expanded_bytes;
  const std::size_t written = out_.size();
  ctx.ClearMissed();
  // A paragraph's parse writes its inlines in pieces as it goes (WritePiece),
  // so a long paragraph never holds all of them at once.
  if (n->type == NodeType::Paragraph) {
    ctx.pieces = this;
    ctx.pieces_leaf = n;
  }
  ParseInlinesIn(n, ctx);
  ctx.pieces = nullptr;
  ctx.pieces_leaf = nullptr;
  if (ctx.definitions_open && ctx.missed > 0) {
    // The pieces written hold no footnote reference (the parser writes none
    // while definitions may come), so they changed nothing but the output.
    out_.resize(written);
    leaf_started_ = false;
    ClearInlines(n);
    doc.Release(mark);
    n->literal = literal;
    if (item != nullptr) item->task = task;
    ctx.expanded_bytes = expanded;
    retries_ = blocked_ == n ? retries_ + 1 : 0;
    blocked_ = n;
    wake_at_ = ctx.candidates.GroupEnd(ctx.missed_until);
    return false;
  }
  blocked_ = nullptr;
  if (leaf_started_) {
    RenderChildren(n);
    Exit(n);
    leaf_started_ = false;
  } else {
    RenderBlock(n);
  }
  ClearInlines(n);
  doc.Release(mark);
  return true;
}

// Writes the inlines of `leaf` made so far, after its start tag the first time.
void HtmlWriter::WritePiece(Node* leaf) {
  if (!leaf_started_) {
    Enter(leaf);
    leaf_started_ = true;
  }
  RenderChildren(leaf);
}

void HtmlWriter::WriteReady() {
  if (blocked_ != nullptr && !MayRetry()) return;
  for (;;) {
    assert(done_ == nullptr || done_->parent == at_);  // nothing written is moved
    Node* next = done_ != nullptr ? done_->next : at_->first_child;
    if (next == nullptr) {
      // A closed definition list may still be reopened (Ready).
      if (at_->open || at_->parent == nullptr || !Ready(at_)) return;
      Node* n = at_;
      Exit(n);
      at_ = n->parent;
      done_ = n;
      Written(n);
      Send();
      continue;
    }
    if (next->type == NodeType::FootnoteDefinition) {
      done_ = next;  // written in the footnotes section
      continue;
    }
    if (!Ready(next)) return;
    if (IsContainer(next->type)) {
      Enter(next);
      at_ = next;
      done_ = nullptr;
      continue;
    }
    if (HasInlines(next->type)) {
      if (!WriteLeaf(next)) return;
    } else {
      RenderBlock(next);  // code, HTML, thematic break
    }
    done_ = next;
    Written(next);
    Send();
  }
}

// After `n`, a child of at_, is written: gives back what the block parser
// will not look at again. It looks at the last child of an open block (its
// blank-line flag), at the items of an open list and their children (the
// list's tightness), and at the head row of a table (the columns); a written
// earlier sibling in a document, block quote or table is unlinked and given
// back (a table keeps its head row, and its last written row tells a body).
void HtmlWriter::Written(Node* n) {
  Document& doc = *stream_->doc;
  if (n->type == NodeType::Item && at_->open) {
    for (Node* child = n->first_child; child != nullptr; child = child->next) {
      if (child->type != NodeType::FootnoteDefinition) FreeDescendants(child);
    }
  } else if (!(n->type == NodeType::TableRow && n->header)) {
    FreeDescendants(n);
  }
  const NodeType t = at_->type;
  Node* prev = n->prev;
  if (prev == nullptr || !(t == NodeType::Document || t == NodeType::BlockQuote || t == NodeType::Table)) return;
  if (prev->type == NodeType::TableRow && prev->header) return;
  const bool keep = prev->type == NodeType::FootnoteDefinition;
  prev->Unlink();
  if (!keep) doc.Free(prev);
}

// Gives back every node below `top` but the footnote definitions, which stay
// for the footnotes section (detached from the nodes given back).
void HtmlWriter::FreeDescendants(Node* top) {
  Document& doc = *stream_->doc;
  for (Node* n = top->first_child; n != nullptr;) {
    const bool definition = n->type == NodeType::FootnoteDefinition;
    Node* next = NextInWalk(n, top, !definition);
    if (definition) {
      n->parent = n->prev = n->next = nullptr;
    } else {
      doc.Free(n);
    }
    n = next;
  }
  top->first_child = top->last_child = nullptr;
}

}  // namespace quillbook::markdown
