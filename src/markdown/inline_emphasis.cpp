// Delimiter runs and the "process emphasis" procedure of the CommonMark algorithm
// (emphasis, strong emphasis and, with the extensions, strikethrough).
#include <algorithm>

#include "markdown/inline_chars.hpp"
#include "markdown/inline_parser.hpp"

namespace quillbook::markdown::detail {
namespace {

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
  // The run stays in the text around it; it gets a node of its own only if
  // it pairs (GiveRunsNodes).
  FlushText(end);
  PushDelimiter(parent_->last_child, start, ch, length, can_open, can_close);
  pos_ = end;
  // While no bracket is open, the pairing of a closer depends only on what
  // comes before it: it is done now, when every closer before it has been
  // through it, so the stack holds only openers that may still pair.
  if (can_close && unpaired_ == kAllPaired) {
    if (brackets_.empty() || DropDeadBrackets()) {
      PairLastCloser();
    } else {
      unpaired_ = delims_.size() - 1;
    }
  } else if (can_close && (brackets_.empty() || DropDeadBrackets())) {
    PairPending();
  }
  return true;
}

void InlineParser::PushDelimiter(Node* node, std::size_t pos, char ch, std::uint32_t length, bool can_open,
                                 bool can_close) {
  Delimiter d;
  d.node = node;
  d.pos = pos;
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

void InlineParser::Log(int index) {
  const Delimiter& d = delims_[index];
  changes_.push_back({index, {d.prev, d.next, d.length}});
}

// Drops the entries of the delimiter stack from index `n` on (none of them
// live). Their indexes go to the next entries, so what is known about them
// goes too.
void InlineParser::DropEntriesFrom(std::size_t n) {
  delims_.resize(n);
  if (unpaired_ >= n) unpaired_ = kAllPaired;
  const int top = static_cast<int>(n) - 1;
  if (openers_bottom_set_) {
    for (int& b : openers_bottom_) b = std::min(b, top);
  }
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

// Wraps what lies between opener `op` and closer `cl` in a new node of
// `type`, which takes `use` characters of each run. Both runs start their
// nodes. The opener gives the last characters of its run: the text after
// them in its node goes into the new node. The closer gives the first ones:
// the rest of its node stays after the new node.
void InlineParser::Wrap(Delimiter& op, Delimiter& cl, std::uint32_t use, NodeType type) {
  const std::string_view lit = op.node->literal;
  cl.node->literal = cl.node->literal.substr(use);
  if (op.length == use) {
    // The run is used up: its node keeps the text after it and goes into the new node.
    op.node->literal = lit.substr(op.length);
    Node* wrapper = doc_.NewNode(type);
    op.node->InsertBefore(wrapper);
    for (Node* child = op.node; child != cl.node;) {
      Node* next = child->next;
      child->Unlink();
      if (child != op.node || !child->literal.empty()) wrapper->AppendChild(child);
      child = next;
    }
  } else {
    if (lit.size() > op.length) {
      Node* tail = doc_.NewNode(NodeType::Text);
      tail->literal = lit.substr(op.length);
      op.node->InsertAfter(tail);
    }
    op.node->literal = lit.substr(0, op.length - use);
    WrapBetween(op.node, cl.node, doc_.NewNode(type));
  }
}

// Makes the node of `d` start where its run's unused characters start: the
// text before them stays in the node, the run and what follows it become a
// new node right after. The delimiters live after `d` in the same node are
// the ones between a pair being made, which go.
void InlineParser::CutRun(Delimiter& d) {
  Node* node = d.node;
  const std::string_view lit = node->literal;
  const char* run = text_.data() + d.pos;
  if (run == lit.data()) return;
  Node* rest = doc_.NewNode(NodeType::Text);
  rest->literal = std::string_view(run, static_cast<std::size_t>(lit.data() + lit.size() - run));
  node->literal = std::string_view(lit.data(), static_cast<std::size_t>(run - lit.data()));
  node->InsertAfter(rest);
  d.node = rest;
}

bool InlineParser::CanPair(const Delimiter& opener, const Delimiter& closer) {
  if (!opener.can_open || opener.ch != closer.ch) return false;
  return closer.ch == '~' ? StrikethroughMatches(opener, closer) : RuleOfThreeAllows(opener, closer);
}

std::pair<std::uint32_t, NodeType> InlineParser::PairKind(const Delimiter& opener, const Delimiter& closer) {
  if (closer.ch == '~') return {closer.length, NodeType::Strikethrough};
  const std::uint32_t use = (opener.length >= 2 && closer.length >= 2) ? 2 : 1;
  return {use, use == 2 ? NodeType::Strong : NodeType::Emph};
}

// Pairs the delimiter just pushed, as a closer, the way the pairing pass
// would when it reached it: every delimiter before it has been through the
// pass already and no bracket is open, so the same openers are there, in the
// same state. Only the runs that pair get nodes of their own.
void InlineParser::PairLastCloser() {
  if (!openers_bottom_set_) {
    for (int& b : openers_bottom_) b = -1;
    openers_bottom_set_ = true;
  }
  const int closer = last_delim_;
  Delimiter& cl = delims_[closer];
  const int cls = ClassOf(cl);
  bool cut = false;
  while (true) {
    int opener = cl.prev;
    while (opener > openers_bottom_[cls]) {
      const Delimiter& op = delims_[opener];
      if (CanPair(op, cl)) break;
      opener = op.prev;
    }
    if (opener <= openers_bottom_[cls]) {
      openers_bottom_[cls] = cl.prev;
      if (!cl.can_open) RemoveDelimiter(closer);
      break;
    }
    Delimiter& op = delims_[opener];
    // The closer's node first: the opener's may be the same one, which keeps
    // the text before the closer.
    if (!cut) CutRun(cl);
    cut = true;
    CutRun(op);
    const auto [use, type] = PairKind(op, cl);
    Wrap(op, cl, use, type);
    op.length -= use;
    cl.length -= use;
    cl.pos += use;
    for (int d = cl.prev; d != opener;) {
      int prev = delims_[d].prev;
      RemoveDelimiter(d);
      d = prev;
    }
    if (op.length == 0) RemoveDelimiter(opener);
    if (cl.length == 0) {
      if (cl.node->literal.empty()) cl.node->Unlink();
      RemoveDelimiter(closer);
      break;
    }
  }
  // Text that follows continues the closer's node while it is the last one.
  if (cut) open_text_ = parent_->last_child == cl.node ? cl.node : nullptr;
  // The entries above the highest live one are done with.
  DropEntriesFrom(static_cast<std::size_t>(last_delim_ + 1));
}

// Pairs closers with openers above `bottom` (-1: the whole stack), then empties the stack
// down to `bottom`. The pairing is decided first on a copy of the stack, so that only the
// runs that pair are cut out of their text into nodes of their own; the second pass makes
// the same decisions and wraps.
void InlineParser::ProcessEmphasis(int bottom) {
  // Every entry above `bottom` is live: earlier passes dropped theirs.
  const auto first = static_cast<std::size_t>(bottom + 1);
  std::size_t opener = first;
  while (opener < delims_.size() && !delims_[opener].can_open) ++opener;
  // Closers that PairLastCloser has been through pair no further.
  std::size_t closer = std::max(opener + 1, unpaired_);
  while (closer < delims_.size() && !delims_[closer].can_close) ++closer;
  if (closer < delims_.size()) {
    saved_.clear();
    for (std::size_t i = first; i < delims_.size(); ++i) {
      saved_.push_back({delims_[i].prev, delims_[i].next, delims_[i].length});
    }
    const int saved_last = last_delim_;
    const int saved_bottom_next = bottom >= 0 ? delims_[bottom].next : -1;
    PairDelimiters(bottom, false, -1, false);
    for (std::size_t i = first; i < delims_.size(); ++i) {
      const DelimiterState& was = saved_[i - first];
      delims_[i].prev = was.prev;
      delims_[i].next = was.next;
      delims_[i].length = was.length;
    }
    last_delim_ = saved_last;
    if (bottom >= 0) delims_[bottom].next = saved_bottom_next;
    GiveRunsNodes(first);
    PairDelimiters(bottom, true, -1, false);
  } else {
    // No closer after an opener: nothing pairs.
    last_delim_ = bottom;
    if (bottom >= 0) delims_[bottom].next = -1;
  }
  // Nothing refers to the entries above `bottom` any more.
  if (delims_.size() > first) DropEntriesFrom(first);
}

// Pairs the closers that were scanned inside brackets (from unpaired_ on),
// once no bracket is open any more: in order, as PairLastCloser would have,
// and the live delimiters stay for what follows. Like ProcessEmphasis it
// decides first, then cuts the runs that pair and pairs again; the deciding
// pass logs what it changes rather than copying the stack, so the cost
// follows the pairs, not the openers below them.
void InlineParser::PairPending() {
  const int first_closer = static_cast<int>(unpaired_);
  const int saved_last = last_delim_;
  changes_.clear();
  log_changes_ = true;
  lowest_paired_ = static_cast<int>(delims_.size());
  PairDelimiters(-1, false, first_closer, true);
  log_changes_ = false;
  // When nothing pairs, the deciding pass made the removals the second
  // would, and nothing else: it stands.
  if (lowest_paired_ < static_cast<int>(delims_.size())) {
    for (std::size_t i = changes_.size(); i-- > 0;) {
      const DelimiterChange& c = changes_[i];
      Delimiter& d = delims_[c.index];
      d.prev = c.was.prev;
      d.next = c.was.next;
      d.length = c.was.length;
    }
    last_delim_ = saved_last;
    GiveRunsNodes(static_cast<std::size_t>(lowest_paired_));
    PairDelimiters(-1, true, first_closer, true);
    open_text_ = nullptr;
  }
  unpaired_ = kAllPaired;
  DropEntriesFrom(static_cast<std::size_t>(last_delim_ + 1));
  constexpr std::size_t kKeepChanges = 1 << 16;
  if (changes_.capacity() > kKeepChanges) changes_.release();
}

// Cuts each run that the deciding pass marked (`pairs`, from entry `first`
// on) out of the Text node that holds it: the run and the text after it (up
// to the next such run) become the delimiter's node. In text order (entries
// grow with text position), so a node already cut hands its last piece to
// the next run, and to the runs after it that stay in the text.
void InlineParser::GiveRunsNodes(std::size_t first) {
  Node* original = nullptr;  // the node the last run was pushed with
  Node* piece = nullptr;     // the piece of it that the last run starts
  for (std::size_t i = first; i < delims_.size(); ++i) {
    Delimiter& d = delims_[i];
    if (!d.pairs) {
      if (d.node == original) d.node = piece;
      continue;
    }
    d.pairs = false;
    Node* node = d.node == original ? piece : d.node;
    original = d.node;
    const std::string_view lit = node->literal;
    const char* run = text_.data() + d.pos;
    if (run != lit.data()) {
      Node* rest = doc_.NewNode(NodeType::Text);
      rest->literal = std::string_view(run, static_cast<std::size_t>(lit.data() + lit.size() - run));
      node->literal = std::string_view(lit.data(), static_cast<std::size_t>(run - lit.data()));
      node->InsertAfter(rest);
      node = rest;
    }
    piece = node;
    d.node = node;
  }
}

// One pass of the pairing. Delimiter indexes grow with text position, so "not below" is a
// comparison of indexes; openers_bottom remembers per class where a failed search ended,
// which keeps the procedure linear. Without `apply` it only records the runs that pair
// (`pairs`) and leaves the nodes alone. It starts at `first_closer` (-1: the first entry
// above `bottom`); with `keep` the live entries stay and the search bounds are kept.
void InlineParser::PairDelimiters(int bottom, bool apply, int first_closer, bool keep) {
  // A deciding pass of PairPending logs what a removal changes, for the undoing.
  auto Remove = [this](int index) {
    if (log_changes_) {
      const Delimiter& d = delims_[index];
      Log(index);
      if (d.prev >= 0) Log(d.prev);
      if (d.next >= 0) Log(d.next);
    }
    RemoveDelimiter(index);
  };
  int openers_bottom[kDelimiterClasses];
  for (int c = 0; c < kDelimiterClasses; ++c) {
    openers_bottom[c] = openers_bottom_set_ ? std::max(bottom, openers_bottom_[c]) : bottom;
  }
  int closer = first_closer;
  if (closer < 0) {
    // The first delimiter above `bottom`.
    closer = last_delim_;
    if (closer < 0 || closer <= bottom) return;
    while (delims_[closer].prev > bottom) closer = delims_[closer].prev;
  }

  while (closer >= 0) {
    Delimiter& cl = delims_[closer];
    // A closer that PairLastCloser has been through pairs no further.
    if (!cl.can_close || static_cast<std::size_t>(closer) < unpaired_) {
      closer = cl.next;
      continue;
    }
    int cls = ClassOf(cl);
    int opener = cl.prev;
    bool found = false;
    while (opener > bottom && opener > openers_bottom[cls]) {
      const Delimiter& op = delims_[opener];
      if (CanPair(op, cl)) {
        found = true;
        break;
      }
      opener = op.prev;
    }
    if (!found) {
      openers_bottom[cls] = cl.prev;
      int next = cl.next;
      if (!cl.can_open) Remove(closer);
      closer = next;
      continue;
    }
    Delimiter& op = delims_[opener];
    const auto [use, type] = PairKind(op, cl);
    if (apply) {
      Wrap(op, cl, use, type);
      cl.pos += use;
    } else {
      op.pairs = true;
      cl.pairs = true;
      if (opener < lowest_paired_) lowest_paired_ = opener;
      if (log_changes_) {
        Log(opener);
        Log(closer);
      }
    }
    op.length -= use;
    cl.length -= use;
    // Delimiters between the pair are now inside the new node and can no longer match.
    for (int d = cl.prev; d != opener;) {
      int prev = delims_[d].prev;
      Remove(d);
      d = prev;
    }
    if (op.length == 0) Remove(opener);  // its node went into the new node, or was empty
    if (cl.length == 0) {
      int next = cl.next;
      if (apply && cl.node->literal.empty()) cl.node->Unlink();
      Remove(closer);
      closer = next;
    }
  }
  if (!keep) {
    while (last_delim_ > bottom) RemoveDelimiter(last_delim_);
  } else if (apply || lowest_paired_ == static_cast<int>(delims_.size())) {
    // The bounds of the pass that stands: the deciding one stands when nothing paired.
    for (int c = 0; c < kDelimiterClasses; ++c) openers_bottom_[c] = openers_bottom[c];
    openers_bottom_set_ = true;
  }
}

}  // namespace quillbook::markdown::detail
