// Code spans: a backtick run, the text up to the next run of the same length, that run.
#include "markdown/inline_parser.hpp"

namespace quillbook::markdown::detail {

// Finds the next backtick run of exactly `length` at or after `from`; returns its start or npos.
// Every run passed on the way is recorded by length, and once a search has reached the end of
// the text the record answers "none" at once: long texts of unmatched runs stay linear.
std::size_t InlineParser::FindBacktickRun(std::size_t from, std::size_t length) {
  if (backticks_scanned_ && (length >= backtick_last_.size() || backtick_last_[length] <= from)) {
    return std::string_view::npos;
  }
  const std::size_t n = text_.size();
  std::size_t p = from;
  while (p < n) {
    std::size_t q = text_.find('`', p);
    if (q == std::string_view::npos) break;
    std::size_t e = q;
    while (e < n && text_[e] == '`') ++e;
    std::size_t run = e - q;
    if (run >= backtick_last_.size()) backtick_last_.resize(run + 1, 0);
    if (backtick_last_[run] < q + 1) backtick_last_[run] = q + 1;
    if (run == length) return q;
    p = e;
  }
  backticks_scanned_ = true;
  return std::string_view::npos;
}

bool InlineParser::HandleBackticks() {
  const std::size_t n = text_.size();
  std::size_t start = pos_;
  std::size_t open_end = start;
  while (open_end < n && text_[open_end] == '`') ++open_end;
  std::size_t length = open_end - start;
  std::size_t close = FindBacktickRun(open_end, length);
  if (close == std::string_view::npos) {
    // No closer: the whole run is literal text.
    pos_ = open_end;
    return true;
  }
  FlushText(start);
  std::string_view content = text_.substr(open_end, close - open_end);
  std::string_view literal = content;
  if (content.find('\n') != std::string_view::npos) {
    // Line ends become spaces, in a copy owned by the document.
    std::string_view copy = doc_.Copy(content);
    char* bytes = const_cast<char*>(copy.data());
    for (std::size_t i = 0; i < copy.size(); ++i) {
      if (bytes[i] == '\n') bytes[i] = ' ';
    }
    literal = copy;
  }
  // One space is stripped from each side when both are spaces and the span is not all spaces.
  if (literal.size() >= 2 && literal.front() == ' ' && literal.back() == ' ' &&
      literal.find_first_not_of(' ') != std::string_view::npos) {
    literal = literal.substr(1, literal.size() - 2);
  }
  Append(NodeType::Code)->literal = literal;
  pos_ = close + length;
  text_start_ = pos_;
  return true;
}

}  // namespace quillbook::markdown::detail
