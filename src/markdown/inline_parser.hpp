// The inline parser of one leaf block's text: a left-to-right scanner that emits nodes,
// with the delimiter stack (emphasis, strikethrough) and the bracket stack (links, images)
// of the CommonMark algorithm. Its members are spread over the inline*.cpp files and the
// inline extension files (strikethrough.cpp, autolink_ext.cpp, footnote_ref.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/html_scan.hpp"
#include "markdown/inlines.hpp"
#include "markdown/link_scan.hpp"
#include "markdown/node.hpp"
#include "markdown/pod_stack.hpp"

namespace quillbook::markdown::detail {

/// One run of "*", "_" or "~" that may open or close emphasis. The run stays
/// in the Text node of the text around it unless it pairs; then, before the
/// wrapping, it is cut out into a node that holds the run's `length`
/// characters first, then the text after it (GiveRunsNodes, CutRun).
struct Delimiter {
  Node* node = nullptr;               ///< the Text node holding the run
  std::size_t pos = 0;                ///< where the run's unused characters start in the text
  int prev = -1;                      ///< previous live delimiter (index), -1: none
  int next = -1;                      ///< next live delimiter (index), -1: none
  std::uint32_t length = 0;           ///< characters not yet used by emphasis
  std::uint8_t orig_length_mod3 = 0;  ///< length of the whole run, modulo 3 ("~" runs are 1 or 2 long)
  char ch = 0;                        ///< '*', '_' or '~'
  bool can_open : 1 = false;          ///< may start emphasis (left-flanking, plus the "_" rules)
  bool can_close : 1 = false;         ///< may end emphasis (right-flanking, plus the "_" rules)
  /// Found by the deciding pass of ProcessEmphasis to pair: GiveRunsNodes cuts it out.
  bool pairs : 1 = false;
};

static_assert(sizeof(Delimiter) <= 32, "one entry per delimiter run: keep it compact");

/// InlineParser::next_close_ before the text has been looked at.
constexpr std::size_t kNotScanned = static_cast<std::size_t>(-2);

/// InlineParser::unpaired_ when every closer on the stack has been paired.
constexpr std::size_t kAllPaired = static_cast<std::size_t>(-1);

/// InlineParser::next_piece_ when the parse writes no (further) piece.
constexpr std::size_t kNoPiece = static_cast<std::size_t>(-1);

/// Number of opener-search classes: "*" and "_" by (closer can open, length mod 3), "~" by length.
constexpr int kDelimiterClasses = 14;

/// What a pairing pass changes in a Delimiter.
struct DelimiterState {
  int prev;
  int next;
  std::uint32_t length;
};

/// An entry of the delimiter stack as it was before a deciding pass changed it.
struct DelimiterChange {
  int index;
  DelimiterState was;
};

/// One "[" or "![" waiting for its "]".
struct Bracket {
  Node* node = nullptr;        ///< the Text node holding the bracket, maybe with text around it (CutAtBracket)
  int prev_delim = -1;         ///< top of the delimiter stack when the bracket was pushed
  std::size_t pos = 0;         ///< text position just after the bracket
  bool image = false;          ///< "![" rather than "["
  bool active = true;          ///< false once a link closed after it (no links in links)
  bool bracket_after = false;  ///< another bracket was pushed after it (no shortcut label)
};

/// Scratch storage reused by every parse on this thread (no allocation per paragraph).
struct InlineScratch {
  PodStack<Delimiter> delims;              ///< the delimiter stack (a list threaded through prev/next)
  std::vector<Bracket> brackets;           ///< the bracket stack, innermost last
  std::vector<std::size_t> backtick_last;  ///< by run length: start of the last run seen, +1 (0: none)
  PodStack<DelimiterState> saved;          ///< the delimiters a pairing pass works on, as they were
  PodStack<DelimiterChange> changes;       ///< what a deciding pass of PairPending changed, in order
};

/// Parses one text into inline nodes appended to a parent.
class InlineParser {
 public:
  InlineParser(Node* parent, std::string_view text, InlineContext& ctx, InlineScratch& scratch);
  /// Parses the text; its bytes before `plain_until` hold nothing the parser stops at.
  void Run(std::size_t plain_until);

 private:
  // --- scanning and plain constructs (inlines.cpp) ---
  void FlushText(std::size_t end);
  Node* Append(NodeType type);
  Node* AppendText(std::string_view literal);
  Node* AppendInputText(std::string_view text);
  Node* CutAtBracket(const Bracket& b);
  bool HandleNewline();
  bool HandleBackslash();
  bool HandleEntity();
  bool HandleLessThan();
  // --- code spans (inline_code.cpp) ---
  bool HandleBackticks();
  std::size_t FindBacktickRun(std::size_t from, std::size_t length);
  // --- delimiters and emphasis (inline_emphasis.cpp) ---
  bool HandleDelimiterRun();
  void PushDelimiter(Node* node, std::size_t pos, char ch, std::uint32_t length, bool can_open, bool can_close);
  void RemoveDelimiter(int index);
  void DropEntriesFrom(std::size_t n);
  void PairLastCloser();
  void CutRun(Delimiter& d);
  void Wrap(Delimiter& op, Delimiter& cl, std::uint32_t use, NodeType type);
  void ProcessEmphasis(int bottom);
  void PairPending();
  /// After a bracket left the stack: closers that waited for it pair once none is open.
  void BracketGone() {
    if (brackets_.empty() && unpaired_ != kAllPaired) PairPending();
  }
  void Log(int index);
  void PairDelimiters(int bottom, bool apply, int first_closer, bool keep);
  /// Whether `opener` may pair with `closer` (same character, can open, the run rules).
  static bool CanPair(const Delimiter& opener, const Delimiter& closer);
  /// How many characters of each run a pair takes, and the node it makes.
  static std::pair<std::uint32_t, NodeType> PairKind(const Delimiter& opener, const Delimiter& closer);
  void GiveRunsNodes(std::size_t first);
  void WrapBetween(Node* opener, Node* closer, Node* wrapper);
  void WritePiece();
  // --- links and images (inline_links.cpp) ---
  bool HandleOpenBracket(bool image);
  bool DropDeadBrackets();
  /// Inside a bracket that is open or was dropped as one that can never close: no autolink starts.
  bool InBrackets() const { return !brackets_.empty() || unclosed_bracket_; }
  bool HandleCloseBracket();
  bool MatchInlineLink(std::size_t after, std::string_view& url, std::string_view& title, std::size_t& end);
  const Reference* LookupReference(std::string_view raw_label);
  std::string_view Clean(std::string_view raw);
  // --- strikethrough (strikethrough.cpp) ---
  static bool StrikethroughRunUsable(std::uint32_t length);
  static bool StrikethroughMatches(const Delimiter& opener, const Delimiter& closer);
  // --- extended autolinks (autolink_ext.cpp) ---
  bool HandleWww();
  bool HandleSchemeColon();
  bool HandleAt();
  bool AtBoundary(std::size_t pos) const;
  bool AtTextNodeStart(std::size_t pos) const;
  static bool EndsTextNode(const Node* last);
  std::size_t ScanEmailAddress(std::size_t local) const;
  bool MatchProtocolAutolink(std::size_t start, std::string_view scheme);
  void AppendAutolink(std::size_t start, std::size_t end, std::string_view prefix);
  // --- footnote references (footnote_ref.cpp) ---
  bool MatchFootnoteReference(const Bracket& opener, std::size_t close);

  Node* parent_;                ///< receives the inline nodes
  std::string_view text_;       ///< the text being parsed (trailing blanks removed)
  InlineContext& ctx_;          ///< references, footnote labels, settings
  Document& doc_;               ///< owns the nodes and copied texts
  bool extensions_;             ///< the dialect's inline extensions are on
  std::size_t pos_ = 0;         ///< scan position
  std::size_t text_start_ = 0;  ///< start of the pending plain text (ends at pos_)
  /// The last child when it is a Text node of the text itself that what follows it in the
  /// text may extend (plain text, a delimiter run, brackets); nullptr: none.
  Node* open_text_ = nullptr;
  PodStack<Delimiter>& delims_;              ///< scratch: the delimiter stack
  int last_delim_ = -1;                      ///< top of the delimiter stack, -1: empty
  std::vector<Bracket>& brackets_;           ///< scratch: the bracket stack
  std::vector<std::size_t>& backtick_last_;  ///< scratch: see InlineScratch
  PodStack<DelimiterState>& saved_;          ///< scratch: see InlineScratch
  PodStack<DelimiterChange>& changes_;       ///< scratch: see InlineScratch
  const std::size_t missed_before_;          ///< ctx_.missed when the parse began (see InlineContext)
  /// The first closer on the delimiter stack that has not been through the
  /// pairing (PairLastCloser): it and the closers after it wait for
  /// ProcessEmphasis. kAllPaired: every one has been.
  std::size_t unpaired_ = kAllPaired;
  /// Per opener-search class, the entry at and below which no opener pairs
  /// with a later closer of that class (-1: none known). Failed searches of
  /// PairLastCloser set it; every pairing pass starts from it. Only read
  /// when `openers_bottom_set_` (else every one is -1), so a parse without
  /// closers never fills it.
  int openers_bottom_[kDelimiterClasses];
  bool openers_bottom_set_ = false;
  bool log_changes_ = false;  ///< a deciding pass of PairPending: changes go to changes_
  int lowest_paired_ = 0;     ///< that pass: the lowest entry it found to pair
  /// Where the next piece may end, at the earliest (kNoPiece: this parse
  /// writes none, or no more).
  std::size_t next_piece_;
  /// With pieces, the document's storage as it was when the parse began:
  /// WritePiece gives back everything made after it.
  const Document::Mark start_mark_;
  bool piece_ends_text_ = false;  ///< the last node WritePiece wrote ended a text node (EndsTextNode)
  /// A "]" at or after where DropDeadBrackets last looked (npos: none), kNotScanned before.
  std::size_t next_close_ = kNotScanned;
  bool unclosed_bracket_ = false;   ///< DropDeadBrackets dropped brackets
  bool backticks_scanned_ = false;  ///< every backtick run up to the end has been recorded
  std::size_t autolink_end_ = 0;    ///< end of the last extended autolink, 0: none yet
  HtmlMemo html_memo_;              ///< closers of raw HTML known to be absent
  TitleMemo title_memo_;            ///< closers of link titles known to be absent
};

}  // namespace quillbook::markdown::detail
