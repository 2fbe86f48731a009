// Phase two: the inline scanner (plain text, line breaks, backslash escapes, character
// references, autolinks and raw HTML) and the entry point ParseInlines.
#include "markdown/inlines.hpp"

#include <array>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "markdown/entities.hpp"
#include "markdown/inline_chars.hpp"
#include "markdown/inline_parser.hpp"

namespace quillbook::markdown {
namespace detail {
namespace {

/// Bytes at which the scanner stops to look for a construct; `ext` adds the extensions' ones.
constexpr std::array<std::uint8_t, 256> MakeSpecial(bool ext) {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : std::string_view("\n\\&<`*_[]!")) t[c] = 1;
  if (ext) {
    for (unsigned char c : std::string_view("~w:@")) t[c] = 1;
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kSpecial = MakeSpecial(false);
constexpr std::array<std::uint8_t, 256> kSpecialExt = MakeSpecial(true);

#ifdef __SSE2__
/// The first position at or after `p` whose 16-byte block holds a special
/// byte, comparing 16 bytes at once against each; `n` - 15 or more when none
/// is found (the caller finishes byte by byte).
[[gnu::always_inline]] inline std::size_t SkipPlainBlocks(const unsigned char* bytes, std::size_t p, std::size_t n,
                                                          bool ext) {
  const __m128i nl = _mm_set1_epi8('\n'), bs = _mm_set1_epi8('\\'), amp = _mm_set1_epi8('&');
  const __m128i lt = _mm_set1_epi8('<'), tick = _mm_set1_epi8('`'), star = _mm_set1_epi8('*');
  const __m128i under = _mm_set1_epi8('_'), open = _mm_set1_epi8('['), close = _mm_set1_epi8(']');
  const __m128i bang = _mm_set1_epi8('!'), tilde = _mm_set1_epi8('~'), w = _mm_set1_epi8('w');
  const __m128i colon = _mm_set1_epi8(':'), at = _mm_set1_epi8('@');
  while (p + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, bs)),
                               _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tick), _mm_cmpeq_epi8(v, star)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, under), _mm_cmpeq_epi8(v, open))));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, bang)));
    if (ext) {
      hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tilde), _mm_cmpeq_epi8(v, w)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, at))));
    }
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    p += 16;
  }
  return p;
}
#endif

/// The first position at or after `p` of a byte in `special` (bytes[0, n)), `n` when there is none.
[[gnu::always_inline]] inline std::size_t SkipPlain(const unsigned char* bytes, std::size_t p, std::size_t n, bool ext,
                                                    const std::array<std::uint8_t, 256>& special) {
  // 16 bytes per round where the processor compares them at once, else four
  // bytes per round while possible.
#ifdef __SSE2__
  p = SkipPlainBlocks(bytes, p, n, ext);
#else
  (void)ext;
#endif
  while (p + 4 <= n && !(special[bytes[p]] | special[bytes[p + 1]] | special[bytes[p + 2]] | special[bytes[p + 3]])) {
    p += 4;
  }
  while (p < n && !special[bytes[p]]) ++p;
  return p;
}

/// Input bytes the parser goes on between two pieces it hands to ctx.pieces:
/// enough that writing a piece costs little per byte, few enough that its
/// nodes stay in the cache.
constexpr std::size_t kPieceBytes = 4096;
/// Input bytes after a place where no piece could end before looking again.
constexpr std::size_t kPieceRetryBytes = 256;

}  // namespace

InlineParser::InlineParser(Node* parent, std::string_view text, InlineContext& ctx, InlineScratch& scratch)
    : parent_(parent),
      text_(text),
      ctx_(ctx),
      doc_(*ctx.doc),
      extensions_(ctx.options == nullptr || ctx.options->extensions),
      delims_(scratch.delims),
      brackets_(scratch.brackets),
      backtick_last_(scratch.backtick_last),
      saved_(scratch.saved),
      changes_(scratch.changes),
      missed_before_(ctx.missed),
      next_piece_(ctx.pieces != nullptr && ctx.pieces_leaf == parent ? kPieceBytes : kNoPiece),
      start_mark_(next_piece_ != kNoPiece ? ctx.doc->GetMark() : Document::Mark{}) {
  delims_.clear();
  brackets_.clear();
  backtick_last_.clear();
}

void InlineParser::Run(std::size_t plain_until) {
  const std::array<std::uint8_t, 256>& special = extensions_ ? kSpecialExt : kSpecial;
  const std::size_t n = text_.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  pos_ = plain_until;
  while (true) {
    const std::size_t p = SkipPlain(bytes, pos_, n, extensions_, special);
    pos_ = p;
    if (p >= n) break;
    unsigned char c = bytes[p];
    bool handled = false;
    switch (c) {
      case '\n': handled = HandleNewline(); break;
      case '\\': handled = HandleBackslash(); break;
      case '&': handled = HandleEntity(); break;
      case '<': handled = HandleLessThan(); break;
      case '`': handled = HandleBackticks(); break;
      case '*':
      case '_':
      case '~': handled = HandleDelimiterRun(); break;
      case '[': handled = HandleOpenBracket(false); break;
      case '!': handled = pos_ + 1 < n && text_[pos_ + 1] == '[' && HandleOpenBracket(true); break;
      case ']':
        handled = HandleCloseBracket();
        if (ctx_.missed != missed_before_) return;  // a definition may still come: the caller drops this parse
        break;
      case 'w': handled = HandleWww(); break;
      case ':': handled = HandleSchemeColon(); break;
      case '@': handled = HandleAt(); break;
      default: break;
    }
    if (!handled) {
      ++pos_;
    } else if (pos_ >= next_piece_) {
      WritePiece();
    }
  }
  FlushText(n);
  ProcessEmphasis(-1);
}

// Hands every node made so far to ctx_.pieces and gives their storage back,
// where nothing can change them any more: no bracket is open and no
// delimiter is left that a later one could pair with. Elsewhere it looks
// again a little further on. Text that follows starts a new node, which
// writes the same bytes as a longer one would.
void InlineParser::WritePiece() {
  if (last_delim_ >= 0 || !(brackets_.empty() || DropDeadBrackets())) {
    next_piece_ = pos_ + kPieceRetryBytes;
    return;
  }
  if (parent_->last_child == nullptr) return;  // nothing since the last piece
  piece_ends_text_ = EndsTextNode(parent_->last_child);
  ctx_.pieces->WritePiece(parent_);
  parent_->first_child = parent_->last_child = nullptr;
  open_text_ = nullptr;
  doc_.Release(start_mark_);
  delims_.clear();
  last_delim_ = -1;
  unpaired_ = kAllPaired;
  openers_bottom_set_ = false;
  next_piece_ = pos_ + kPieceBytes;
}

// Brackets that no "]" follows can never close: they are dropped and stay
// text, and what follows is parsed as if none were open, except that no
// autolink starts (InBrackets), as inside an open bracket. Returns whether
// the bracket stack is empty now. Looks for a "]" again only once past the
// one found, so the text is looked through once.
bool InlineParser::DropDeadBrackets() {
  if (next_close_ == kNotScanned || (next_close_ != std::string_view::npos && next_close_ < pos_)) {
    next_close_ = text_.find(']', pos_);
  }
  if (next_close_ != std::string_view::npos) return false;
  brackets_.clear();
  unclosed_bracket_ = true;
  return true;
}

void InlineParser::FlushText(std::size_t end) {
  if (end > text_start_) AppendInputText(text_.substr(text_start_, end - text_start_));
  text_start_ = end;
}

Node* InlineParser::Append(NodeType type) {
  Node* node = doc_.NewNode(type);
  parent_->AppendChild(node);
  open_text_ = nullptr;
  return node;
}

Node* InlineParser::AppendText(std::string_view literal) {
  Node* node = Append(NodeType::Text);
  node->literal = literal;
  return node;
}

// Text of text_ that continues the open Text node joins it: runs of text,
// delimiter runs and brackets make one node fewer each, which matters where
// they are dense. A delimiter's node starts with its run and a bracket's
// node is cut where the bracket stands when it becomes a link.
Node* InlineParser::AppendInputText(std::string_view text) {
  Node* last = open_text_;
  if (last != nullptr && last == parent_->last_child && last->literal.data() + last->literal.size() == text.data()) {
    last->literal = std::string_view(last->literal.data(), last->literal.size() + text.size());
    return last;
  }
  Node* node = AppendText(text);
  open_text_ = node;
  return node;
}

// Ends the node of bracket `b` where the bracket starts; the text after the
// bracket becomes a Text node of its own right after it. Returns the node,
// which is empty when the bracket started it.
Node* InlineParser::CutAtBracket(const Bracket& b) {
  Node* node = b.node;
  const std::string_view lit = node->literal;
  const char* start = text_.data() + b.pos - (b.image ? 2 : 1);
  const char* after = text_.data() + b.pos;
  const char* end = lit.data() + lit.size();
  if (after < end) {
    Node* rest = doc_.NewNode(NodeType::Text);
    rest->literal = std::string_view(after, static_cast<std::size_t>(end - after));
    node->InsertAfter(rest);
  }
  node->literal = std::string_view(lit.data(), static_cast<std::size_t>(start - lit.data()));
  return node;
}

// A line end: a hard break after two or more spaces, else a soft break. The blanks around
// it belong to neither line.
bool InlineParser::HandleNewline() {
  std::size_t nl = pos_;
  bool hard = nl >= 2 && text_[nl - 1] == ' ' && text_[nl - 2] == ' ';
  std::size_t text_end = nl;
  while (text_end > text_start_ && (text_[text_end - 1] == ' ' || text_[text_end - 1] == '\t')) --text_end;
  FlushText(text_end);
  Append(hard ? NodeType::LineBreak : NodeType::SoftBreak);
  pos_ = SkipSpaces(text_, nl + 1);
  text_start_ = pos_;
  return true;
}

// "\" before ASCII punctuation makes it literal; before a line end it is a hard break.
bool InlineParser::HandleBackslash() {
  if (pos_ + 1 >= text_.size()) return false;
  auto next = static_cast<unsigned char>(text_[pos_ + 1]);
  if (next == '\n') {
    FlushText(pos_);
    Append(NodeType::LineBreak);
    pos_ = SkipSpaces(text_, pos_ + 2);
    text_start_ = pos_;
    return true;
  }
  if (!IsAsciiPunct(next)) return false;
  // The escaped character starts the next run of plain text, so it is never scanned again.
  FlushText(pos_);
  text_start_ = pos_ + 1;
  pos_ += 2;
  return true;
}

bool InlineParser::HandleEntity() {
  EntityValue value;
  std::size_t len = MatchEntity(text_, pos_, value);
  if (len == 0) return false;
  FlushText(pos_);
  // Named references point into the static table; numeric ones need storage of their own.
  AppendText(value.text.data() == value.buf ? doc_.Copy(value.text) : value.text);
  pos_ += len;
  text_start_ = pos_;
  return true;
}

bool InlineParser::HandleLessThan() {
  bool email = false;
  if (std::size_t len = ScanAutolink(text_, pos_, email)) {
    FlushText(pos_);
    std::string_view inner = text_.substr(pos_ + 1, len - 2);
    std::string url;
    if (email) url = "mailto:";
    AppendEntitiesDecoded(inner, url);
    Node* link = Append(NodeType::Link);
    link->url = doc_.Intern(std::move(url));
    Node* label = doc_.NewNode(NodeType::Text);
    label->literal = inner.find('&') == std::string_view::npos ? inner : [&] {
      std::string decoded;
      AppendEntitiesDecoded(inner, decoded);
      return doc_.Intern(std::move(decoded));
    }();
    link->AppendChild(label);
    pos_ += len;
    text_start_ = pos_;
    return true;
  }
  if (std::size_t len = ScanHtmlInline(text_, pos_, html_memo_)) {
    FlushText(pos_);
    Append(NodeType::HtmlInline)->literal = text_.substr(pos_, len);
    pos_ += len;
    text_start_ = pos_;
    return true;
  }
  return false;
}

}  // namespace detail

void ParseInlines(Node* parent, std::string_view text, InlineContext& ctx) {
  // The leaf's content loses its leading and trailing blanks (a final hard break is not one).
  std::size_t begin = 0;
  while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  std::size_t end = text.size();
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n')) --end;
  if (begin == end) return;
  text = text.substr(begin, end - begin);
  // Text without a byte that the parser stops at is one Text node (most
  // table cells, many short paragraphs): no parser is made for it.
  const bool ext = ctx.options == nullptr || ctx.options->extensions;
  const std::size_t plain_until = detail::SkipPlain(reinterpret_cast<const unsigned char*>(text.data()), 0, text.size(),
                                                    ext, ext ? detail::kSpecialExt : detail::kSpecial);
  if (plain_until == text.size()) {
    Node* node = ctx.doc->NewNode(NodeType::Text);
    node->literal = text;
    parent->AppendChild(node);
    return;
  }
  // Scratch stacks are reused across calls on this thread (the converter may run on several
  // threads at once); an unusually large one is given back rather than kept.
  static thread_local detail::InlineScratch scratch;
  detail::InlineParser parser(parent, text, ctx, scratch);
  parser.Run(plain_until);
  constexpr std::size_t kKeepEntries = 1 << 16;
  if (scratch.delims.capacity() > kKeepEntries) scratch.delims.release();
  if (scratch.brackets.capacity() > kKeepEntries) std::vector<detail::Bracket>().swap(scratch.brackets);
  if (scratch.backtick_last.capacity() > kKeepEntries) std::vector<std::size_t>().swap(scratch.backtick_last);
  if (scratch.saved.capacity() > kKeepEntries) scratch.saved.release();
}

}  // namespace quillbook::markdown
