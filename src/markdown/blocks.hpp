// Phase one: the block structure, built line by line as the CommonMark
// specification describes (open blocks matched, new blocks opened, text added).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/inlines.hpp"
#include "markdown/node.hpp"
#include "markdown/options.hpp"

namespace quillbook::markdown {

/// Builds the block tree of `input` under doc.root(): every block closed,
/// link reference definitions and footnote labels collected into `ctx`,
/// leaf texts in Node::literal (inlines not yet parsed). `after_line`, when
/// given, is called after each line, between lines: the blocks not marked
/// `open` are complete then (see HtmlWriter::WriteReady).
void ParseBlocks(std::string_view input, Document& doc, InlineContext& ctx,
                 const std::function<void()>& after_line = {});

/// Phase two for the subtree of `top`: task list markers, then ParseInlines
/// for every paragraph, heading, table cell and term, in document order.
/// Footnote definitions inside (other than `top` itself) are left out.
void ParseInlinesIn(Node* top, InlineContext& ctx);

/// Phase two for one node that ParseInlinesIn visits: a paragraph's task
/// marker and inlines; a heading's, table cell's or term's inlines; a table
/// body row's cells (FillTableRow). Other nodes are left as they are.
void ParseLeaf(Node* n, InlineContext& ctx);

/// Makes the cells of table body row `row` from its line (row->literal),
/// one per column of the head row; does nothing when they exist already.
void FillTableRow(Node* row, Document& doc);

/// A table cell's text and where it sits.
struct CellSpan {
  std::size_t begin = 0;  ///< byte offset of the (trimmed) text in the row
  std::size_t end = 0;
  bool escaped_pipe = false;  ///< holds "\|", which becomes "|"
};

/// Splits a table row (from its first non-blank byte) into trimmed cells;
/// an escaped pipe "\|" does not split. Appends to `cells`.
void SplitTableRow(std::string_view row, std::vector<CellSpan>& cells);
/// The alignment of delimiter-row cell `text`, or false when it is not one.
bool ParseDelimiterCell(std::string_view text, Alignment& align);

/// One block on the stack of open blocks (the tree's open chain: each entry is
/// the last child of the one below it). Fields beyond `node` apply to some kinds.
struct OpenBlock {
  Node* node = nullptr;
  int marker_offset = 0;  ///< Item, DefinitionDescription: indent of the marker
  int padding = 0;        ///< Item, DefinitionDescription: marker width plus blanks: the content column
  char marker = 0;        ///< List, Item: bullet character or ordered delimiter
  int start_line = 0;     ///< Item: the line it started on
  char fence_char = 0;    ///< fenced CodeBlock: "`" or "~"
  int fence_length = 0;   ///< fenced CodeBlock: length of the opening fence
  int fence_offset = 0;   ///< fenced CodeBlock: indent of the opening fence
  int html_kind = 0;      ///< HtmlBlock: start condition 1-7
  int columns = 0;        ///< Table: number of columns
  std::string_view info;  ///< fenced CodeBlock: raw info string
};

/// The line-by-line parser. Extension files implement some members.
class BlockParser {
 public:
  BlockParser(Document& doc, InlineContext& ctx, std::string_view input);
  void Run(const std::function<void()>& after_line);

 private:
  // --- lines and positions (blocks.cpp) ---
  void ProcessLine(std::string_view line);
  void FindFirstNonspace();
  void AdvanceOffset(std::size_t count, bool columns);
  void AddLine();
  bool CheckOpenBlocks(bool& all_matched);
  void OpenNewBlocks(bool all_matched);
  void AddTextToContainer(std::size_t last_matched);
  std::size_t ScanThematicBreak(std::size_t pos);

  // --- the open-block stack (blocks.cpp) ---
  Node* AddChild(NodeType type);
  void CloseTop();
  void FinalizeParagraph(Node* n);
  bool ResolveReferenceDefinitions();
  Node* Top() const { return stack_.back().node; }
  void Push(Node* n) {
    n->open = true;
    OpenBlock b;
    b.node = n;
    stack_.push_back(b);
  }

  // --- extensions ---
  bool TryTableStart();                     // table.cpp
  bool MatchTableRow(int columns);          // table.cpp
  void AddTableRow();                       // table.cpp
  bool TryFootnoteStart();                  // footnote_block.cpp
  bool MatchFootnoteContinuation();         // footnote_block.cpp
  bool TryDescriptionStart(bool indented);  // definition_list.cpp

  Document& doc_;
  InlineContext& ctx_;
  bool extensions_;
  std::string_view input_;

  std::vector<OpenBlock> stack_;
  std::size_t container_ = 0;  ///< index in stack_ of the block lines are being matched against

  // State of the current line (the CommonMark reference parser's names).
  std::string_view line_;
  std::size_t offset_ = 0;
  int column_ = 0;
  std::size_t first_nonspace_ = 0;
  int first_nonspace_column_ = 0;
  std::size_t thematic_break_kill_pos_ = 0;
  int indent_ = 0;
  bool blank_ = false;
  bool partially_consumed_tab_ = false;
  int line_number_ = 0;
  bool prev_line_blank_ = false;        ///< the previous line was blank after its container prefixes
  bool prev_whole_line_blank_ = false;  ///< the previous line held only blanks
  bool unlinked_paragraph_ = false;     ///< a paragraph of reference definitions was removed on this line
  /// The container of the previous line, whose last_line_blank may be set (index in stack_ and node).
  std::size_t blank_flag_index_ = 0;
  Node* blank_flag_node_ = nullptr;

  /// Text of the open leaf (paragraph, heading, code or HTML block): only the
  /// top can be one. A paragraph, fenced code block or HTML block whose lines
  /// follow each other unchanged in the input is kept as a range of the input
  /// instead (no copy): then view_begin_ and view_end_ delimit it, line feeds
  /// included, and content_ is empty.
  std::string content_;
  const char* view_begin_ = nullptr;
  const char* view_end_ = nullptr;
  bool in_view_ = false;
  /// Offset in the input of the line the open paragraph started on.
  std::size_t paragraph_start_ = 0;
  /// Blocks closed and table rows added so far, and that count when the
  /// after-line hook last ran; the hook runs once kCompletedBatch more are.
  static constexpr std::size_t kCompletedBatch = 64;
  std::size_t completed_ = 0;
  std::size_t completed_seen_ = 0;

  std::string_view Content() const {
    return in_view_ ? std::string_view(view_begin_, static_cast<std::size_t>(view_end_ - view_begin_))
                    : std::string_view(content_);
  }
  void ContentDropPrefix(std::size_t n) {
    if (in_view_)
      view_begin_ += n;
    else
      content_.erase(0, n);
  }
  void ContentResize(std::size_t n) {
    if (in_view_)
      view_end_ = view_begin_ + n;
    else
      content_.resize(n);
  }
  void ContentClear() {
    content_.clear();
    in_view_ = false;
  }
  /// The leaf text as node text: the input range itself, or a copy in the document.
  std::string_view ContentLiteral(std::string_view text) const { return in_view_ ? text : doc_.Copy(text); }
  /// Table rows: cells of the current line, reused.
  std::vector<CellSpan> cells_;
  /// Table rows: cells added to fill short rows so far (capped, see table.cpp).
  std::size_t autocompleted_cells_ = 0;
};

}  // namespace quillbook::markdown
