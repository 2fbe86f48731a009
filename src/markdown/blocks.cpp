// Phase one: block structure. The algorithm follows the CommonMark
// specification's parsing strategy (and the names of its reference parser):
// for each line, match the open blocks, open new blocks, then add the rest of
// the line as text. Open blocks live on an explicit stack, so nesting depth
// costs no recursion.
#include "markdown/blocks.hpp"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "markdown/blocks_scan.hpp"

namespace quillbook::markdown {
namespace {

constexpr int kTabStop = 4;
constexpr int kCodeIndent = 4;

// AddChild closes open blocks until this holds for the top one. A list takes nothing but items, so
// a paragraph that follows one at the margin closes the list and lands in the list's parent.
bool CanContain(NodeType parent, NodeType child) {
  switch (parent) {
    case NodeType::Document:
    case NodeType::BlockQuote:
    case NodeType::Item:
    case NodeType::FootnoteDefinition:
    case NodeType::DefinitionDescription:
      return child != NodeType::Item && child != NodeType::DefinitionTerm && child != NodeType::DefinitionDescription;
    case NodeType::List: return child == NodeType::Item;
    case NodeType::DefinitionList: return child == NodeType::DefinitionTerm || child == NodeType::DefinitionDescription;
    default: return false;
  }
}

// OpenNewBlocks stops looking for further block starts once a block of these kinds is on top,
// since the rest of the line is then its text.
bool AcceptsLines(NodeType t) {
  return t == NodeType::Paragraph || t == NodeType::Heading || t == NodeType::CodeBlock || t == NodeType::Table;
}

/// Space, tab or the line feed that joins a block's lines. Form feeds and
/// vertical tabs are text: a line of them is no blank line.
bool IsBlankOrLineFeed(char c) { return IsSpaceOrTab(c) || c == '\n'; }

bool IsBlank(std::string_view s) {
  for (char c : s) {
    if (!IsBlankOrLineFeed(c)) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankOrLineFeed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrLineFeed(s.back())) s.remove_suffix(1);
  return s;
}

/// The first CR or LF from `p` on, else `end`. Lines are short (half of them
/// under 40 bytes), so both are looked for in one pass of 16 bytes a step
/// rather than by a library call per line and character.
const char* FindLineEnd(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (hit != 0) return p + __builtin_ctz(static_cast<unsigned>(hit));
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

/// A block ends with a blank line, looking into the last items of lists.
bool EndsWithBlankLine(const Node* n) {
  // ends_blank is worked out once, when a list or item closes, so nested lists need one look here
  // instead of a descent.
  return n->last_line_blank || ((n->type == NodeType::List || n->type == NodeType::Item) && n->ends_blank);
}

}  // namespace

BlockParser::BlockParser(Document& doc, InlineContext& ctx, std::string_view input)
    : doc_(doc), ctx_(ctx), extensions_(ctx.options == nullptr || ctx.options->extensions), input_(input) {
  // The document's root stays at index 0 of the stack for the whole run, so Top() has a block to
  // return even when nothing else is open.
  Push(doc.root());
  content_.reserve(256);
}

void BlockParser::Run(const std::function<void()>& after_line) {
  if (input_.empty()) {
    doc_.root()->open = false;
    return;
  }
  const char* p = input_.data();
  const char* end = p + input_.size();
  // Lines end at LF, CR LF or CR.
  while (p < end) {
    const char* eol = FindLineEnd(p, end);
    ProcessLine(std::string_view(p, static_cast<std::size_t>(eol - p)));
    p = eol;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
    // Definitions are collected when their paragraph closes (footnote
    // definitions when they start).
    ctx_.definitions_passed =
        Top()->type == NodeType::Paragraph ? paragraph_start_ : static_cast<std::size_t>(p - input_.data());
    // The writer runs once some blocks are complete, not after every line:
    // each phase then keeps its code and data warm for a while.
    if (after_line && completed_ - completed_seen_ >= kCompletedBatch) {
      completed_seen_ = completed_;
      after_line();
    }
  }
  while (stack_.size() > 1) CloseTop();
  doc_.root()->open = false;
}

// Handles one line in three steps that share the position in offset_ and column_: match the open
// blocks, open new ones, place the remaining text. container_ is the block the steps hand on to
// each other.
void BlockParser::ProcessLine(std::string_view line) {
  line_ = line;
  offset_ = 0;
  column_ = 0;
  first_nonspace_ = 0;
  first_nonspace_column_ = 0;
  thematic_break_kill_pos_ = 0;
  indent_ = 0;
  blank_ = false;
  partially_consumed_tab_ = false;
  ++line_number_;

  bool all_matched = false;
  FindFirstNonspace();
  bool whole_line_blank = blank_;
  // If the previous line removed a paragraph of definitions, an item may have become empty and
  // must no longer match a blank line, so the shortcut below is not taken.
  bool after_blank_line = prev_whole_line_blank_ && !unlinked_paragraph_;
  prev_whole_line_blank_ = whole_line_blank;
  unlinked_paragraph_ = false;
  // A line of spaces inside code or HTML still goes the long way, because CheckOpenBlocks has to
  // strip the indentation of the containers before AddLine keeps the remainder.
  if (whole_line_blank && after_blank_line &&
      (line_.empty() || (Top()->type != NodeType::CodeBlock && Top()->type != NodeType::HtmlBlock))) {
    // A blank line after a blank line: every open block matched the previous
    // one (the others were closed, and a blank line opens nothing), and
    // matching a blank line depends only on the kind of block (and, for list
    // items, on having content, which only the removal of a paragraph of
    // reference definitions can take away), so all match again. This keeps
    // runs of blank lines inside deeply nested blocks from costing the depth
    // each.
    container_ = stack_.size() - 1;
    all_matched = true;
  } else if (!CheckOpenBlocks(all_matched)) {
    // The line was a closing fence and is used up: it opens nothing and adds no text.
    prev_line_blank_ = false;
    return;
  }
  // Taken before OpenNewBlocks moves container_. If the two are still equal afterwards, the line
  // opened no block and may be a lazy continuation.
  std::size_t last_matched = container_;
  OpenNewBlocks(all_matched);
  AddTextToContainer(last_matched);
  prev_line_blank_ = blank_;
}

void BlockParser::FindFirstNonspace() {
  // The position found earlier stays valid until the offset reaches it, so the white space is not
  // scanned again for each nested block. The indent below is recomputed on every call, as column_
  // may have moved meanwhile.
  if (first_nonspace_ <= offset_) {
    first_nonspace_ = offset_;
    first_nonspace_column_ = column_;
    // Tab stops are counted from the start of the line, not from the current block: a tab at
    // column 2 is worth two columns, one at column 4 is worth four.
    int chars_to_tab = kTabStop - (column_ % kTabStop);
    while (first_nonspace_ < line_.size()) {
      char c = line_[first_nonspace_];
      if (c == ' ') {
        ++first_nonspace_;
        ++first_nonspace_column_;
        if (--chars_to_tab == 0) chars_to_tab = kTabStop;
      } else if (c == '\t') {
        ++first_nonspace_;
        first_nonspace_column_ += chars_to_tab;
        chars_to_tab = kTabStop;
      } else {
        break;
      }
    }
  }
  indent_ = first_nonspace_column_ - column_;
  blank_ = first_nonspace_ >= line_.size();
}

// Moves on by `count` columns or, when `columns` is false, by `count` characters, where a tab is
// one character of whatever width it has left. Stops quietly at the end of the line.
void BlockParser::AdvanceOffset(std::size_t count, bool columns) {
  while (count > 0 && offset_ < line_.size()) {
    if (line_[offset_] == '\t') {
      int chars_to_tab = kTabStop - (column_ % kTabStop);
      if (columns) {
        // A tab wider than the count is used in part: column_ moves, but offset_ stays on the tab.
        // For "-\tx", one column after the marker takes column_ from 1 to 2, and the next call
        // finds two columns left in the same tab.
        partially_consumed_tab_ = static_cast<std::size_t>(chars_to_tab) > count;
        std::size_t adv = std::min<std::size_t>(count, static_cast<std::size_t>(chars_to_tab));
        column_ += static_cast<int>(adv);
        offset_ += partially_consumed_tab_ ? 0 : 1;
        count -= adv;
      } else {
        partially_consumed_tab_ = false;
        column_ += chars_to_tab;
        offset_ += 1;
        count -= 1;
      }
    } else {
      partially_consumed_tab_ = false;
      offset_ += 1;
      column_ += 1;
      count -= 1;
    }
  }
}

void BlockParser::AddLine() {
  const char* begin = line_.data() + std::min(offset_, line_.size());
  const char* end = line_.data() + line_.size();
  const char* input_end = input_.data() + input_.size();
  const Node* top = Top();
  const bool whole_lines = top->type == NodeType::Paragraph || top->type == NodeType::HtmlBlock ||
                           (top->type == NodeType::CodeBlock && top->fenced);
  if (!partially_consumed_tab_ && whole_lines && end < input_end && *end == '\n') {
    // The line as it stands in the input, with its line feed.
    if (content_.empty() && !in_view_) {
      in_view_ = true;
      view_begin_ = begin;
      view_end_ = end + 1;
      return;
    }
    if (in_view_ && begin == view_end_) {
      view_end_ = end + 1;
      return;
    }
  }
  if (in_view_) {
    content_.assign(view_begin_, view_end_);
    in_view_ = false;
  }
  if (partially_consumed_tab_) {
    offset_ += 1;
    int chars_to_tab = kTabStop - (column_ % kTabStop);
    content_.append(static_cast<std::size_t>(chars_to_tab), ' ');
  }
  if (offset_ < line_.size()) content_.append(line_.data() + offset_, line_.size() - offset_);
  content_ += '\n';
}

// Returns the length of the break from `pos` to the end of the line, or 0. The caller has checked
// that the character there is one of "*", "-" and "_".
std::size_t BlockParser::ScanThematicBreak(std::size_t pos) {
  char c = PeekAt(line_, pos);
  std::size_t i = pos + 1;
  int count = 1;
  while (i < line_.size()) {
    char d = line_[i];
    if (d == c) {
      ++count;
    } else if (d != ' ' && d != '\t') {
      break;
    }
    ++i;
  }
  if (count >= 3 && i >= line_.size()) return i - pos;
  // Up to here the line held just this character and blanks, so a later start before this point
  // would fail as well. In "* * * * a" the first try stops at 8, and the nested items at 2, 4 and
  // 6 skip the scan instead of repeating it.
  thematic_break_kill_pos_ = i;
  return 0;
}

// Walks the open blocks from the outside in, each one consuming its own prefix of the line, and
// leaves container_ at the deepest match. Unmatched blocks stay open, since the line may still
// continue a paragraph in them. Returns false only when the line closed a fenced code block. Lists
// match without a test of their own; their items decide.
bool BlockParser::CheckOpenBlocks(bool& all_matched) {
  all_matched = false;
  std::size_t i = 0;
  while (i + 1 < stack_.size()) {
    OpenBlock& b = stack_[i + 1];
    FindFirstNonspace();
    bool matched = true;
    switch (b.node->type) {
      case NodeType::BlockQuote:
        matched = indent_ <= 3 && PeekAt(line_, first_nonspace_) == '>';
        if (matched) {
          AdvanceOffset(static_cast<std::size_t>(indent_) + 1, true);
          // One column of white space after ">" belongs to the marker. With a tab, the rest of its
          // width counts as indentation of the content.
          if (IsSpaceOrTab(PeekAt(line_, offset_))) AdvanceOffset(1, true);
        }
        break;
      case NodeType::Item:
      case NodeType::DefinitionDescription:
        if (blank_ && b.node->first_child == nullptr) {
          // An item begins with at most one blank line (the rest of its
          // marker's line); a second one ends it, however far indented.
          matched = false;
        } else if (indent_ >= b.marker_offset + b.padding) {
          // The content column is the marker's indent plus its padding: an item opened by "- a"
          // goes on at two columns, one opened by " 10. a" at five.
          AdvanceOffset(static_cast<std::size_t>(b.marker_offset + b.padding), true);
        } else if (blank_ && b.node->first_child != nullptr) {
          // A blank line need not reach the content column to stay in an item that already has
          // content.
          AdvanceOffset(first_nonspace_ - offset_, false);
        } else {
          matched = false;
        }
        break;
      case NodeType::FootnoteDefinition: matched = MatchFootnoteContinuation(); break;
      case NodeType::CodeBlock:
        if (!b.node->fenced) {
          if (indent_ >= kCodeIndent) {
            // Four columns are the block's own indentation; deeper indentation remains as text of
            // the code.
            AdvanceOffset(kCodeIndent, true);
          } else if (blank_) {
            AdvanceOffset(first_nonspace_ - offset_, false);
          } else {
            matched = false;
          }
        } else {
          std::size_t n = 0;
          if (indent_ <= 3 && PeekAt(line_, first_nonspace_) == b.fence_char) {
            n = ScanCloseCodeFence(line_, first_nonspace_, b.fence_char);
          }
          // The closing fence must be at least as long as the opening one: three backticks are
          // closed by four, but not by two.
          if (n > 0 && n >= static_cast<std::size_t>(b.fence_length)) {
            // A closing fence ends the block and the line.
            container_ = i + 1;
            CloseTop();
            return false;
          }
          // Content lines lose at most as much indentation as the opening fence had. With a fence
          // indented by two, a line indented by three keeps one space.
          int k = b.fence_offset;
          while (k > 0 && IsSpaceOrTab(PeekAt(line_, offset_))) {
            AdvanceOffset(1, true);
            --k;
          }
        }
        break;
      case NodeType::Heading:
      case NodeType::ThematicBreak: matched = false; break;
      // Kinds 1 to 5 run through blank lines until AddTextToContainer finds their end mark; the
      // others end at a blank line.
      case NodeType::HtmlBlock: matched = b.html_kind <= 5 || !blank_; break;
      case NodeType::Paragraph: matched = !blank_; break;
      case NodeType::Table: matched = !blank_ && MatchTableRow(b.columns); break;
      default: break;
    }
    if (!matched) {
      // The parent of the first block that failed becomes the container, and nothing deeper is
      // tried.
      container_ = i;
      return true;
    }
    ++i;
  }
  all_matched = true;
  container_ = i;
  return true;
}

// Opens blocks from the rest of the line until it holds no further start: "> - a" opens a quote in
// the first round, a list with its item in the second. The order of the tests decides between
// readings of the same characters, so "---" below a paragraph is a heading before it is a thematic
// break, and "* * *" is a break before it is a list.
void BlockParser::OpenNewBlocks(bool all_matched) {
  // While a paragraph is open, an indented line or a kind 7 HTML start is text of that paragraph,
  // even if the blocks around it did not match.
  bool maybe_lazy = Top()->type == NodeType::Paragraph;
  NodeType cont = stack_[container_].node->type;
  while (cont != NodeType::CodeBlock && cont != NodeType::HtmlBlock) {
    FindFirstNonspace();
    bool indented = indent_ >= kCodeIndent;
    char c = PeekAt(line_, first_nonspace_);
    std::size_t matched = 0;
    int kind = 0;
    ListMarker marker;
    if (!indented && c == '>') {
      AdvanceOffset(first_nonspace_ + 1 - offset_, false);
      if (IsSpaceOrTab(PeekAt(line_, offset_))) AdvanceOffset(1, true);
      AddChild(NodeType::BlockQuote);
    } else if (!indented && c == '#' && (matched = ScanAtxHeadingStart(line_, first_nonspace_)) > 0) {
      int level = 0;
      while (PeekAt(line_, first_nonspace_ + static_cast<std::size_t>(level)) == '#') ++level;
      AdvanceOffset(first_nonspace_ + matched - offset_, false);
      Node* h = AddChild(NodeType::Heading);
      h->level = level;
    } else if (!indented && (c == '`' || c == '~') && (matched = ScanOpenCodeFence(line_, first_nonspace_)) > 0) {
      // Measured before the offset moves past the fence.
      int fence_offset = static_cast<int>(first_nonspace_ - offset_);
      Node* n = AddChild(NodeType::CodeBlock);
      n->fenced = true;
      OpenBlock& b = stack_.back();
      b.fence_char = c;
      b.fence_length = static_cast<int>(matched);
      b.fence_offset = fence_offset;
      b.start_line = line_number_;
      AdvanceOffset(first_nonspace_ + matched - offset_, false);
      // Kept as a view of the line and trimmed and unescaped when the block closes. Skipping the
      // rest of the line keeps it out of the code.
      b.info = line_.substr(offset_);
      AdvanceOffset(line_.size() - offset_, false);
    } else if (!indented && c == '<' &&
               ((kind = ScanHtmlBlockStart(line_, first_nonspace_)) > 0 ||
                (cont != NodeType::Paragraph && !maybe_lazy && ScanHtmlBlockStart7(line_, first_nonspace_) &&
                 (kind = 7) > 0))) {
      AddChild(NodeType::HtmlBlock);
      stack_.back().html_kind = kind;
      // The tag is part of the block's text: the offset stays.
    } else if (!indented && cont == NodeType::Paragraph && (c == '=' || c == '-') &&
               (kind = ScanSetextHeadingLine(line_, first_nonspace_)) > 0) {
      // Definitions at the front of the paragraph are taken out first. If nothing else remains, as
      // in "[a]: /u" followed by "===", no heading arises and the underline becomes text of the
      // paragraph.
      if (ResolveReferenceDefinitions()) {
        Node* h = stack_[container_].node;
        // The node changes kind in place and keeps its collected text. Consuming the underline
        // makes the line count as blank, so AddTextToContainer does not replace that text.
        h->type = NodeType::Heading;
        h->level = kind;
        AdvanceOffset(line_.size() - offset_, false);
      }
    } else if (!indented && !(cont == NodeType::Paragraph && !all_matched) && (c == '*' || c == '-' || c == '_') &&
               thematic_break_kill_pos_ <= first_nonspace_ && ScanThematicBreak(first_nonspace_) > 0) {
      AddChild(NodeType::ThematicBreak);
      AdvanceOffset(line_.size() - offset_, false);
    } else if (!indented && extensions_ && c == '[' && TryFootnoteStart()) {
      // footnote_block.cpp opened the definition.
    } else if (!indented && (marker = ScanListMarker(line_, first_nonspace_, cont == NodeType::Paragraph)).length > 0) {
      AdvanceOffset(first_nonspace_ + marker.length - offset_, false);
      // The loop below only measures the white space after the marker, so the position is saved to
      // be able to return.
      bool save_tab = partially_consumed_tab_;
      std::size_t save_offset = offset_;
      int save_column = column_;
      while (column_ - save_column <= 5 && IsSpaceOrTab(PeekAt(line_, offset_))) AdvanceOffset(1, true);
      int spaces = column_ - save_column;
      int padding;
      // Normally the content starts at the first character: "-   a" has three spaces and padding
      // 4. With five or more, the item starts with indented code, so only one column belongs to
      // the marker and padding is 2. An item with nothing after its marker also gets one column.
      if (spaces >= 5 || spaces < 1 || offset_ >= line_.size()) {
        padding = static_cast<int>(marker.length) + 1;
        offset_ = save_offset;
        column_ = save_column;
        partially_consumed_tab_ = save_tab;
        if (spaces > 0) AdvanceOffset(1, true);
      } else {
        padding = static_cast<int>(marker.length) + spaces;
      }
      // indent_ still holds the columns before the marker, as FindFirstNonspace has not run since.
      int marker_offset = indent_;
      const OpenBlock& cb = stack_[container_];
      // A change of marker or of list type starts a new list: "* b" after "- a" closes the first
      // list, because a list cannot hold another one directly.
      if (cb.node->type != NodeType::List || cb.node->ordered != marker.ordered || cb.marker != marker.marker) {
        Node* list = AddChild(NodeType::List);
        list->ordered = marker.ordered;
        // For a list, level holds the number it starts with.
        list->level = marker.start;
        stack_.back().marker = marker.marker;
      }
      AddChild(NodeType::Item);
      OpenBlock& ib = stack_.back();
      ib.marker_offset = marker_offset;
      ib.padding = padding;
      ib.marker = marker.marker;
      // Lets AddTextToContainer tell the blank rest of the marker's line from a blank line that
      // follows.
      ib.start_line = line_number_;
    } else if (indented && !maybe_lazy && !blank_) {
      AdvanceOffset(kCodeIndent, true);
      AddChild(NodeType::CodeBlock);
    } else if (extensions_ && !indented && c == ':' && TryDescriptionStart(indented)) {
      // definition_list.cpp opened the description.
    } else if (extensions_ && !indented && cont == NodeType::Paragraph && TryTableStart()) {
      break;
    } else {
      break;
    }
    if (AcceptsLines(Top()->type)) break;
    cont = stack_[container_].node->type;
    // The new block has closed any paragraph that was open, so in "a" followed by ">     b" the
    // quote may hold indented code.
    maybe_lazy = false;
  }
}

void BlockParser::AddTextToContainer(std::size_t last_matched) {
  FindFirstNonspace();
  Node* c = stack_[container_].node;
  if (blank_ && c->last_child != nullptr) c->last_child->last_line_blank = true;
  NodeType t = c->type;
  // Block quote lines are never blank (they start with ">"); blank lines in
  // fenced code do not count for tight and loose lists; nor does the blank
  // rest of the line that opened an empty list item.
  c->last_line_blank =
      blank_ && t != NodeType::BlockQuote && t != NodeType::Heading && t != NodeType::ThematicBreak &&
      !(t == NodeType::CodeBlock && c->fenced) &&
      !(t == NodeType::Item && c->first_child == nullptr && stack_[container_].start_line == line_number_);
  // The ancestors of the container lose the flag. Only the previous line's
  // container can hold it among them (every other ancestor was reset on an
  // earlier line), so one reset suffices instead of a walk down the stack.
  if (blank_flag_index_ < container_ && stack_[blank_flag_index_].node == blank_flag_node_) {
    blank_flag_node_->last_line_blank = false;
  }
  blank_flag_index_ = container_;
  blank_flag_node_ = c;

  if (stack_.size() - 1 != last_matched && container_ == last_matched && !blank_ &&
      Top()->type == NodeType::Paragraph) {
    // Lazy continuation line of the open paragraph.
    AdvanceOffset(first_nonspace_ - offset_, false);
    AddLine();
    return;
  }
  while (stack_.size() - 1 > container_) CloseTop();

  OpenBlock& b = stack_.back();
  switch (c->type) {
    case NodeType::CodeBlock:
      if (c->fenced && b.start_line == line_number_) break;  // the opening fence line: info string only
      AddLine();
      break;
    case NodeType::HtmlBlock:
      AddLine();
      if (b.html_kind <= 5 && ScanHtmlBlockEnd(line_, first_nonspace_, b.html_kind)) CloseTop();
      break;
    default:
      if (blank_) {
        // nothing
      } else if (c->type == NodeType::Table) {
        AddTableRow();
      } else if (c->type == NodeType::Heading) {
        // ATX heading: drop the closing sequence of "#".
        std::string_view rest = line_.substr(std::min(first_nonspace_, line_.size()));
        while (!rest.empty() && IsSpaceOrTab(rest.back())) rest.remove_suffix(1);
        std::size_t k = rest.size();
        while (k > 0 && rest[k - 1] == '#') --k;
        if (k < rest.size()) {
          if (k == 0) {
            rest = {};
          } else if (IsSpaceOrTab(rest[k - 1])) {
            rest = rest.substr(0, k);
          }
        }
        ContentClear();
        in_view_ = true;
        view_begin_ = rest.data();
        view_end_ = rest.data() + rest.size();
      } else if (c->type == NodeType::Paragraph) {
        AdvanceOffset(first_nonspace_ - offset_, false);
        AddLine();
      } else {
        AddChild(NodeType::Paragraph);
        paragraph_start_ = static_cast<std::size_t>(line_.data() - input_.data());
        AdvanceOffset(first_nonspace_ - offset_, false);
        AddLine();
      }
      break;
  }
}

Node* BlockParser::AddChild(NodeType type) {
  while (stack_.size() - 1 > container_) CloseTop();
  while (!CanContain(Top()->type, type)) CloseTop();
  Node* n = doc_.NewBlock(type);
  Top()->AppendChild(n);
  Push(n);
  container_ = stack_.size() - 1;
  return n;
}

// Removes the definitions at the front of the collected text and tells whether any text is left.
// Runs when a setext underline is met and when a paragraph closes.
bool BlockParser::ResolveReferenceDefinitions() {
  std::string_view text = Content();
  if (!text.empty() && text[0] == '[') {
    std::size_t used = ParseReferenceDefinitions(text, ctx_);
    if (used > 0) ContentDropPrefix(used);
  }
  return !IsBlank(Content());
}

void BlockParser::FinalizeParagraph(Node* n) {
  if (!ResolveReferenceDefinitions()) {
    // A paragraph made up of definitions leaves no node in the tree. The flag tells ProcessLine
    // that its parent may now be empty.
    n->Unlink();
    unlinked_paragraph_ = true;
    ContentClear();
    return;
  }
  std::string_view text = Content();
  while (!text.empty() && IsBlankOrLineFeed(text.back())) text.remove_suffix(1);
  n->literal = ContentLiteral(text);
  ContentClear();
}

void BlockParser::CloseTop() {
  OpenBlock b = stack_.back();
  stack_.pop_back();
  if (container_ >= stack_.size()) container_ = stack_.size() - 1;
  Node* n = b.node;
  n->open = false;
  ++completed_;
  switch (n->type) {
    case NodeType::Paragraph: FinalizeParagraph(n); break;
    case NodeType::Heading:
      n->literal = ContentLiteral(Trim(Content()));
      ContentClear();
      break;
    case NodeType::CodeBlock:
      if (!n->fenced) {
        // Drop trailing blank lines, keep one line end.
        std::size_t i = content_.size();
        while (i > 0 && (content_[i - 1] == ' ' || content_[i - 1] == '\t' || content_[i - 1] == '\n')) --i;
        if (i == 0) {
          content_.clear();
        } else {
          std::size_t e = content_.find('\n', i);
          if (e != std::string::npos) content_.resize(e);
          content_ += '\n';
        }
      } else {
        std::string_view info = Trim(b.info);
        if (!info.empty()) n->url = doc_.Intern(Unescape(info));
      }
      n->literal = ContentLiteral(Content());
      ContentClear();
      break;
    case NodeType::HtmlBlock:
      n->literal = ContentLiteral(Content());
      ContentClear();
      break;
    case NodeType::List: {
      bool tight = true;
      for (Node* item = n->first_child; item != nullptr && tight; item = item->next) {
        if (item->last_line_blank && item->next != nullptr) {
          tight = false;
          break;
        }
        for (Node* sub = item->first_child; sub != nullptr; sub = sub->next) {
          if ((item->next != nullptr || sub->next != nullptr) && EndsWithBlankLine(sub)) {
            tight = false;
            break;
          }
        }
      }
      n->tight = tight;
      n->ends_blank = n->last_child != nullptr && EndsWithBlankLine(n->last_child);
      break;
    }
    case NodeType::Item: n->ends_blank = n->last_child != nullptr && EndsWithBlankLine(n->last_child); break;
    default: break;
  }
}

void ParseBlocks(std::string_view input, Document& doc, InlineContext& ctx, const std::function<void()>& after_line) {
  BlockParser parser(doc, ctx, input);
  parser.Run(after_line);
}

}  // namespace quillbook::markdown
