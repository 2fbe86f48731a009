// Tables (GitHub Flavored Markdown), block side. The last line of an open
// paragraph becomes the head row when the next line is a delimiter row with
// as many cells; the lines after it are body rows until a blank line or the
// start of another block. Rows are split on unescaped pipes; "\|" stands for
// a pipe inside a cell, code spans included.
//
// Output cap: a body row shorter than the head is filled with empty cells.
// Filling is what lets a small input (a wide head, many one-cell rows) write a
// large output, so a document gets at most kMaxAutocompletedCells filled
// cells; a row that would pass the cap is not a row, which ends the table
// (the line then starts a paragraph). The cap keeps the output within a
// constant (about 1 MB) of the input's size for any table.
#include <algorithm>

#include "markdown/blocks.hpp"
#include "markdown/blocks_scan.hpp"

namespace quillbook::markdown {
namespace {

constexpr std::size_t kMaxAutocompletedCells = 100000;

bool IsCellSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

/// Cell `span` of `row` as node text: a view, or an interned copy with "\|" made "|".
std::string_view CellText(Document& doc, std::string_view row, const CellSpan& span) {
  std::string_view text = row.substr(span.begin, span.end - span.begin);
  if (!span.escaped_pipe) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') continue;
    out += text[i];
  }
  return doc.Intern(std::move(out));
}

}  // namespace

void SplitTableRow(std::string_view row, std::vector<CellSpan>& cells) {
  std::size_t end = row.size();
  while (end > 0 && IsSpace(row[end - 1])) --end;
  std::size_t i = 0;
  if (i < end && row[i] == '|') ++i;
  if (i >= end) return;
  for (;;) {
    CellSpan span;
    std::size_t b = i;
    while (i < end && row[i] != '|') {
      if (row[i] == '\\' && i + 1 < end && row[i + 1] == '|') {
        span.escaped_pipe = true;
        i += 2;
        continue;
      }
      ++i;
    }
    std::size_t e = i;
    while (b < e && IsCellSpace(row[b])) ++b;
    while (e > b && IsCellSpace(row[e - 1])) --e;
    span.begin = b;
    span.end = e;
    cells.push_back(span);
    if (i >= end) break;  // the last cell had no closing pipe
    ++i;                  // past the pipe
    if (i >= end) break;  // a closing pipe ends the row
  }
}

bool ParseDelimiterCell(std::string_view text, Alignment& align) {
  if (text.empty()) return false;
  bool left = text.front() == ':';
  bool right = text.size() > 1 && text.back() == ':';
  std::size_t b = left ? 1 : 0;
  std::size_t e = text.size() - (right ? 1 : 0);
  if (b >= e) return false;
  for (std::size_t i = b; i < e; ++i) {
    if (text[i] != '-') return false;
  }
  align = left && right ? Alignment::Center : left ? Alignment::Left : right ? Alignment::Right : Alignment::None;
  return true;
}

bool BlockParser::TryTableStart() {
  Node* para = stack_[container_].node;
  if (para->type != NodeType::Paragraph || container_ != stack_.size() - 1) return false;
  // The delimiter row.
  std::string_view delim = line_.substr(first_nonspace_);
  // Only pipes, hyphens, colons and blanks: most lines fail at their first byte.
  bool hyphen = false;
  for (char c : delim) {
    if (c == '-') {
      hyphen = true;
    } else if (c != '|' && c != ':' && !IsCellSpace(c)) {
      return false;
    }
  }
  if (!hyphen) return false;
  cells_.clear();
  SplitTableRow(delim, cells_);
  if (cells_.empty()) return false;
  std::vector<Alignment> aligns(cells_.size());
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (!ParseDelimiterCell(delim.substr(cells_[i].begin, cells_[i].end - cells_[i].begin), aligns[i])) {
      return false;
    }
  }
  // The head row: the paragraph's last line (the text ends with a line feed).
  std::string_view text = Content();
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::size_t nl = text.rfind('\n');
  std::size_t head_begin = nl == std::string_view::npos ? 0 : nl + 1;
  std::string_view head_line = text.substr(head_begin);
  cells_.clear();
  SplitTableRow(head_line, cells_);
  if (cells_.size() != aligns.size()) return false;

  std::string_view head = in_view_ ? head_line : doc_.Copy(head_line);
  if (head_begin > 0) {
    ContentResize(head_begin);
    CloseTop();  // the lines before the head stay a paragraph
  } else {
    para->Unlink();
    stack_.pop_back();
    container_ = stack_.size() - 1;
    ContentClear();
  }
  Node* table = AddChild(NodeType::Table);
  stack_.back().columns = static_cast<int>(aligns.size());
  Node* row = doc_.NewBlock(NodeType::TableRow);
  row->header = true;
  table->AppendChild(row);
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    Node* cell = doc_.NewBlock(NodeType::TableCell);
    cell->header = true;
    cell->align = aligns[i];
    cell->literal = CellText(doc_, head, cells_[i]);
    row->AppendChild(cell);
  }
  cells_.clear();
  AdvanceOffset(line_.size() - offset_, false);
  return true;
}

bool BlockParser::MatchTableRow(int columns) {
  cells_.clear();
  SplitTableRow(line_.substr(first_nonspace_), cells_);
  if (cells_.empty()) return false;
  std::size_t n = static_cast<std::size_t>(columns);
  std::size_t missing = n - std::min(n, cells_.size());
  return autocompleted_cells_ + missing <= kMaxAutocompletedCells;
}

// A body row keeps its line; its cells are made when the row is written
// (FillTableRow), so a long table holds one node per row until then.
void BlockParser::AddTableRow() {
  Node* table = Top();
  Node* row = doc_.NewBlock(NodeType::TableRow);
  ++completed_;
  row->literal = line_.substr(first_nonspace_);
  table->AppendChild(row);
  if (cells_.empty()) {
    // The row was not split during matching (it cannot happen for a matched
    // table, but keep the count right).
    SplitTableRow(row->literal, cells_);
  }
  std::size_t columns = static_cast<std::size_t>(stack_.back().columns);
  autocompleted_cells_ += columns - std::min(columns, cells_.size());
  cells_.clear();
}

void FillTableRow(Node* row, Document& doc) {
  if (row->header || row->first_child != nullptr) return;
  static thread_local std::vector<CellSpan> cells;
  cells.clear();
  SplitTableRow(row->literal, cells);
  std::size_t i = 0;
  // The head row's cells give the columns and their alignment; missing cells stay empty.
  for (const Node* head_cell = row->parent->first_child->first_child; head_cell != nullptr;
       head_cell = head_cell->next, ++i) {
    Node* cell = doc.NewNode(NodeType::TableCell);
    cell->align = head_cell->align;
    if (i < cells.size()) cell->literal = CellText(doc, row->literal, cells[i]);
    row->AppendChild(cell);
  }
  if (cells.capacity() > (1 << 16)) std::vector<CellSpan>().swap(cells);
}

}  // namespace quillbook::markdown
