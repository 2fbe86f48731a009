// Delimiter runs and the "process emphasis" procedure of the CommonMark algorithm
// (emphasis, strong emphasis and, with the extensions, strikethrough).
#include "markdown/inline_chars.hpp"
#include "markdown/inline_parser.hpp"

namespace quillbook::markdown::detail {
namespace {

/// Number of opener-search classes: "*" and "_" by (closer can open, length mod 3), "~" by length.
constexpr int kClasses = 14;

int ClassOf(const Delimiter& d) {
  int base = d.ch == '*' ? 0 : d.ch == '_' ? 6 : 12;
  if (d.ch == '~') return base + (d.orig_length_mod3 == 1 ? 0 : 1);
  return base + (d.can_open ? 3 : 0) + d.orig_length_mod3;
}

/// The "rule of 3": a run that can both open and close does not pair with one whose
/// combined length is a multiple of 3, unless both lengths are.
bool RuleOfThreeAllows(const Delimiter& opener, const Delimiter& closer) {
  if (!(opener.can_close || closer.can_open)) return true;
  if ((opener.orig_length_mod3 + closer.orig_length_mod3) % 3 != 0) return true;
  return opener.orig_length_mod3 == 0 && closer.orig_length_mod3 == 0;
}

}  // namespace

bool InlineParser::HandleDelimiterRun() {
  const std::size_t n = text_.size();
  char ch = text_[pos_];
  std::size_t start = pos_;
  std::size_t end = start;
  while (end < n && text_[end] == ch) ++end;
  auto length = static_cast<std::uint32_t>(end - start);
  if (ch == '~' && !StrikethroughRunUsable(length)) {
    pos_ = end;  // literal tildes
    return true;
  }
  std::int32_t before = CodePointBefore(text_, start);
  std::int32_t after = CodePointAt(text_, end);
  // The start and the end of the text count as white space.
  bool before_space = before < 0 || IsUnicodeWhitespace(before);
  bool after_space = after < 0 || IsUnicodeWhitespace(after);
  bool before_punct = before >= 0 && IsUnicodePunct(before);
  bool after_punct = after >= 0 && IsUnicodePunct(after);
  bool left = !after_space && (!after_punct || before_space || before_punct);
  bool right = !before_space && (!before_punct || after_space || after_punct);
  bool can_open = left;
  bool can_close = right;
  if (ch == '_') {
    can_open = left && (!right || before_punct);
    can_close = right && (!left || after_punct);
  }
  if (!can_open && !can_close) {
    pos_ = end;  // stays in the surrounding plain text
    return true;
  }
  FlushText(start);
  // The run starts a node of its own (its characters come first in it).
  Node* node = AppendText(text_.substr(start, length));
  open_text_ = node;
  PushDelimiter(node, ch, length, can_open, can_close);
  pos_ = end;
  text_start_ = end;
  return true;
}

void InlineParser::PushDelimiter(Node* node, char ch, std::uint32_t length, bool can_open, bool can_close) {
  Delimiter d;
  d.node = node;
  d.ch = ch;
  d.length = length;
  d.orig_length_mod3 = static_cast<std::uint8_t>(length % 3);
  d.can_open = can_open;
  d.can_close = can_close;
  d.prev = last_delim_;
  int index = static_cast<int>(delims_.size());
  if (last_delim_ >= 0) delims_[last_delim_].next = index;
  delims_.push_back(d);
  last_delim_ = index;
}

void InlineParser::RemoveDelimiter(int index) {
  Delimiter& d = delims_[index];
  if (d.prev >= 0) delims_[d.prev].next = d.next;
  if (d.next >= 0) {
    delims_[d.next].prev = d.prev;
  } else {
    last_delim_ = d.prev;
  }
  d.prev = d.next = -1;
}

// Moves the siblings strictly between `opener` and `closer` into `wrapper`, which takes their place.
void InlineParser::WrapBetween(Node* opener, Node* closer, Node* wrapper) {
  Node* child = opener->next;
  while (child != nullptr && child != closer) {
    Node* next = child->next;
    child->Unlink();
    wrapper->AppendChild(child);
    child = next;
  }
  opener->InsertAfter(wrapper);
}

// Pairs closers with openers above `bottom` (-1: the whole stack), then empties the stack
// down to `bottom`. Delimiter indexes grow with text position, so "not below" is a comparison
// of indexes; openers_bottom remembers per class where a failed search ended, which keeps the
// procedure linear.
void InlineParser::ProcessEmphasis(int bottom) {
  int openers_bottom[kClasses];
  for (int& b : openers_bottom) b = bottom;
  // The first delimiter above `bottom`.
  int closer = last_delim_;
  if (closer < 0 || closer <= bottom) return;
  while (delims_[closer].prev > bottom) closer = delims_[closer].prev;

  while (closer >= 0) {
    Delimiter& cl = delims_[closer];
    if (!cl.can_close) {
      closer = cl.next;
      continue;
    }
    int cls = ClassOf(cl);
    int opener = cl.prev;
    bool found = false;
    while (opener > bottom && opener > openers_bottom[cls]) {
      const Delimiter& op = delims_[opener];
      if (op.can_open && op.ch == cl.ch && (cl.ch == '~' ? StrikethroughMatches(op, cl) : RuleOfThreeAllows(op, cl))) {
        found = true;
        break;
      }
      opener = op.prev;
    }
    if (!found) {
      openers_bottom[cls] = cl.prev;
      int next = cl.next;
      if (!cl.can_open) RemoveDelimiter(closer);
      closer = next;
      continue;
    }
    Delimiter& op = delims_[opener];
    std::uint32_t use;
    NodeType type;
    if (cl.ch == '~') {
      use = cl.length;
      type = NodeType::Strikethrough;
    } else {
      use = (op.length >= 2 && cl.length >= 2) ? 2 : 1;
      type = use == 2 ? NodeType::Strong : NodeType::Emph;
    }
    // The opener gives the last characters of its run: the text after them
    // in its node goes into the new node. The closer gives the first ones:
    // the rest of its node stays after the new node.
    if (std::string_view lit = op.node->literal; lit.size() > op.length) {
      Node* tail = doc_.NewNode(NodeType::Text);
      tail->literal = lit.substr(op.length);
      op.node->InsertAfter(tail);
    }
    op.length -= use;
    cl.length -= use;
    op.node->literal = op.node->literal.substr(0, op.length);
    cl.node->literal = cl.node->literal.substr(use);
    WrapBetween(op.node, cl.node, doc_.NewNode(type));
    // Delimiters between the pair are now inside the new node and can no longer match.
    for (int d = cl.prev; d != opener;) {
      int prev = delims_[d].prev;
      RemoveDelimiter(d);
      d = prev;
    }
    if (op.length == 0) {
      op.node->Unlink();
      RemoveDelimiter(opener);
    }
    if (cl.length == 0) {
      int next = cl.next;
      if (cl.node->literal.empty()) cl.node->Unlink();
      RemoveDelimiter(closer);
      closer = next;
    }
  }
  while (last_delim_ > bottom) RemoveDelimiter(last_delim_);
}

}  // namespace quillbook::markdown::detail
