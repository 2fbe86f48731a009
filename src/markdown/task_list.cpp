// Task list items: an item whose first block is a paragraph starting with
// "[", one of space, tab, form feed, carriage return, line feed, "x", "X",
// and "]" gets a check box (checked for "x" and "X") in place of that marker;
// white space right after the marker goes with it but is not required.
#include "markdown/task_list.hpp"

namespace quillbook::markdown {
namespace {

bool IsTaskSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n'; }

}  // namespace

void ApplyTaskMarker(Node* paragraph) {
  Node* item = paragraph->parent;
  if (item == nullptr || item->type != NodeType::Item || item->first_child != paragraph) return;
  std::string_view text = paragraph->literal;
  if (text.size() < 3 || text[0] != '[' || text[2] != ']') return;
  char c = text[1];
  if (c == 'x' || c == 'X') {
    item->task = 2;
  } else if (IsTaskSpace(c)) {
    item->task = 1;
  } else {
    return;
  }
  text.remove_prefix(3);
  while (!text.empty() && IsTaskSpace(text.front())) text.remove_prefix(1);
  paragraph->literal = text;
}

}  // namespace quillbook::markdown
