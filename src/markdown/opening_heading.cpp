#include "markdown/opening_heading.hpp"

#include <exception>

#include "markdown/blocks.hpp"
#include "markdown/blocks_scan.hpp"
#include "markdown/inlines.hpp"
#include "markdown/node.hpp"
#include "markdown/parser_input.hpp"

namespace quillbook::markdown {
namespace {

// The end of the line starting at `pos`: its CR, LF or the end of `text`.
std::size_t LineEnd(std::string_view text, std::size_t pos) {
  const std::size_t end = text.find_first_of("\r\n", pos);
  return end == std::string_view::npos ? text.size() : end;
}

// The start of the line after the one ending at `end` (a CR LF is one break).
std::size_t NextLine(std::string_view text, std::size_t end) {
  if (end < text.size() && text[end] == '\r') ++end;
  if (end < text.size() && text[end] == '\n') ++end;
  return end;
}

bool IsBlankLine(std::string_view line) {
  for (const char c : line) {
    if (!IsSpaceOrTab(c)) return false;
  }
  return true;
}

// Leading blanks of `line`, or npos when they reach the indent of code.
std::size_t Indent(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ' && i < 4) ++i;
  return i < 4 && (i == line.size() || line[i] != '\t') ? i : std::string_view::npos;
}

// The end of the lines that may form the opening heading: the first line when
// it starts with "#", else the first "=" underline before a blank line; npos
// when there is no such line.
std::size_t CandidateEnd(std::string_view body, std::size_t start) {
  std::size_t end = LineEnd(body, start);
  const std::string_view first = body.substr(start, end - start);
  const std::size_t indent = Indent(first);
  if (indent == std::string_view::npos) return std::string_view::npos;
  if (PeekAt(first, indent) == '#') return end;
  for (std::size_t pos = NextLine(body, end); pos < body.size(); pos = NextLine(body, end)) {
    end = LineEnd(body, pos);
    const std::string_view line = body.substr(pos, end - pos);
    if (IsBlankLine(line)) return std::string_view::npos;
    const std::size_t lineIndent = Indent(line);
    if (lineIndent != std::string_view::npos && ScanSetextHeadingLine(line, lineIndent) == 1) return end;
  }
  return std::string_view::npos;
}

// The text of a heading's inlines: literal texts and code, a blank for each line break.
std::string PlainText(Node* heading) {
  std::string text;
  for (Node* n = heading->first_child; n != nullptr;) {
    switch (n->type) {
      case NodeType::Text:
      case NodeType::Code:
        // A line break written as a character reference is a blank in a title.
        for (const char c : n->literal) text += c == '\n' || c == '\r' ? ' ' : c;
        break;
      case NodeType::SoftBreak:
      case NodeType::LineBreak: text += ' '; break;
      default: break;
    }
    n = NextInWalk(n, heading, n->type != NodeType::HtmlInline);
  }
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  text.erase(text.find_last_not_of(" \t") + 1);
  text.erase(0, first);
  return text;
}

// Parses `lines` alone; the text of the level-1 heading they form, if they
// form exactly one.
std::optional<std::string> HeadingText(std::string_view lines) {
  std::string replaced;
  lines = ParserInput(lines, replaced);
  Document doc;
  Options options;
  InlineContext ctx;
  ctx.doc = &doc;
  ctx.options = &options;
  ctx.input_size = lines.size();
  ParseBlocks(lines, doc, ctx);
  Node* block = doc.root()->first_child;
  // Reference definitions above the heading would be lost with its lines.
  if (block == nullptr || block->next != nullptr || !ctx.references.empty()) return std::nullopt;
  if (block->type != NodeType::Heading || block->level != 1) return std::nullopt;
  ParseInlinesIn(block, ctx);
  return PlainText(block);
}

}  // namespace

std::optional<OpeningHeading> FindOpeningHeading(std::string_view body) {
  std::size_t start = body.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (start < body.size()) {
    const std::size_t end = LineEnd(body, start);
    if (!IsBlankLine(body.substr(start, end - start))) break;
    start = NextLine(body, end);
  }
  if (start >= body.size()) return std::nullopt;
  const std::size_t end = CandidateEnd(body, start);
  if (end == std::string_view::npos) return std::nullopt;
  try {
    auto text = HeadingText(body.substr(start, end - start));
    if (!text || text->empty()) return std::nullopt;
    return OpeningHeading{std::move(*text), end};
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory: the page keeps its file name as title
  }
}

}  // namespace quillbook::markdown
