// Extended autolinks (extension): bare "www." addresses, "http://", "https://" and "ftp://"
// URLs, "mailto:" and "xmpp:" addresses and bare e-mail addresses, recognised while scanning
// where they start at a boundary (see AtBoundary; e-mail addresses also at the start of a text
// node, see AtTextNodeStart). Trailing punctuation and unbalanced closing parentheses stay outside.
#include <string>

#include "markdown/inline_chars.hpp"
#include "markdown/inline_parser.hpp"

namespace quillbook::markdown::detail {
namespace {

/// A character that may appear in a host name besides "-" and "_": a letter or digit of any
/// script (symbols such as emoji, format characters such as U+202E and punctuation may not).
/// Sets `len` to its byte length.
bool IsHostChar(std::string_view text, std::size_t i, std::size_t& len) {
  auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    len = 1;
    return IsAsciiAlnum(c);
  }
  std::int32_t cp = CodePointAt(text, i);
  len = 1;
  while (i + len < text.size() && len < 4 && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
  return IsUnicodeAlnum(cp);
}

/// Scans a domain from `start`: segments of host characters, "-" and "_" separated by ".",
/// with no "_" in the last two segments (unless the name has more than ten periods, which keeps
/// the check cheap on absurd input). Returns the end, or `start` when there is no valid domain.
/// Without `allow_short`, at least one period is required.
std::size_t ScanDomain(std::string_view text, std::size_t start, bool allow_short) {
  const std::size_t n = text.size();
  std::size_t i = start;
  std::size_t periods = 0;
  std::size_t underscores_prev = 0;
  std::size_t underscores_last = 0;
  std::size_t len = 1;
  if (i >= n || !IsHostChar(text, i, len)) return start;
  i += len;
  while (i < n) {
    char c = text[i];
    if (c == '_') {
      // Underscores that end the name are trailing punctuation, not part of it.
      std::size_t run = i;
      while (run < n && text[run] == '_') ++run;
      if (run >= n || !(IsHostChar(text, run, len) || text[run] == '-' || text[run] == '.')) break;
      underscores_last += run - i;
      i = run;
    } else if (c == '.') {
      // A period must be followed by more of the domain to count.
      if (i + 1 >= n || !(IsHostChar(text, i + 1, len) || text[i + 1] == '-' || text[i + 1] == '_')) break;
      underscores_prev = underscores_last;
      underscores_last = 0;
      ++periods;
      ++i;
    } else if (c == '-') {
      ++i;
    } else if (IsHostChar(text, i, len)) {
      i += len;
    } else {
      break;
    }
  }
  if ((underscores_prev > 0 || underscores_last > 0) && periods <= 10) return start;
  if (!allow_short && periods == 0) return start;
  return i;
}

/// Cuts trailing punctuation, unbalanced ")" and an entity-like "&name;" off the link
/// text[start, end); returns the new end.
std::size_t TrimLinkEnd(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t opening = 0;
  std::size_t closing = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (text[i] == '(') ++opening;
    if (text[i] == ')') ++closing;
  }
  while (end > start) {
    char c = text[end - 1];
    switch (c) {
      case ')':
        if (closing <= opening) return end;
        --closing;
        --end;
        break;
      case '?':
      case '!':
      case '.':
      case ',':
      case ':':
      case '*':
      case '_':
      case '~':
      case '\'':
      case '"': --end; break;
      case ';': {
        // Only an entity-like "&name;" goes; any other ";" belongs to the address.
        std::size_t p = end - 1;
        while (p > start && IsAsciiAlnum(static_cast<unsigned char>(text[p - 1]))) --p;
        if (p == end - 1 || p == start || text[p - 1] != '&') return end;
        end = p - 1;
        break;
      }
      default: return end;
    }
  }
  return end;
}

/// The end of the run of non-space characters other than "<" from `from`. A backslash just
/// before a line end is a hard line break, not part of the address.
std::size_t PathEnd(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
  while (from < n && !IsAsciiSpace(static_cast<unsigned char>(text[from])) && text[from] != '<') {
    if (text[from] == '\\' && from + 1 < n && text[from + 1] == '\n') break;
    ++from;
  }
  return from;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

}  // namespace

// "www." after the start, white space or one of "*_~(", followed by a valid domain.
bool InlineParser::HandleWww() {
  if (InBrackets()) return false;  // no links inside link text
  if (text_.substr(pos_, 4) != "www." || !AtBoundary(pos_)) return false;
  std::size_t domain_end = ScanDomain(text_, pos_, false);
  if (domain_end == pos_) return false;
  std::size_t end = TrimLinkEnd(text_, pos_, PathEnd(text_, domain_end));
  if (end <= pos_ + 4) return false;
  AppendAutolink(pos_, end, "http://");
  return true;
}

// A ":" after a scheme: "http://", "https://" or "ftp://" and a domain, or "mailto:" / "xmpp:"
// and an e-mail address. The scheme is the run of letters just before the ":".
bool InlineParser::HandleSchemeColon() {
  if (InBrackets()) return false;
  std::size_t start = pos_;
  while (start > text_start_ && IsAsciiAlpha(static_cast<unsigned char>(text_[start - 1]))) --start;
  if (start == pos_ || !AtBoundary(start)) return false;
  std::string_view scheme = text_.substr(start, pos_ - start);
  if (text_.substr(pos_ + 1, 2) != "//") return MatchProtocolAutolink(start, scheme);
  if (!EqualsIgnoreCase(scheme, "http") && !EqualsIgnoreCase(scheme, "https") && !EqualsIgnoreCase(scheme, "ftp")) {
    return false;
  }
  std::size_t host = pos_ + 3;
  std::size_t domain_end = ScanDomain(text_, host, true);
  if (domain_end == host) return false;
  std::size_t end = TrimLinkEnd(text_, start, PathEnd(text_, domain_end));
  if (end <= host) return false;
  AppendAutolink(start, end, "");
  return true;
}

// An e-mail address from `local`: alphanumerics and ".+-_", "@", and a domain of alphanumeric,
// "-" and "_" segments with at least one period, not ending in "-" or "_"; trailing periods stay
// outside. Returns its end, 0 when there is none.
std::size_t InlineParser::ScanEmailAddress(std::size_t local) const {
  const std::size_t n = text_.size();
  std::size_t at = local;
  while (at < n) {
    auto c = static_cast<unsigned char>(text_[at]);
    if (IsAsciiAlnum(c) || c == '.' || c == '+' || c == '-' || c == '_') {
      ++at;
    } else {
      break;
    }
  }
  if (at == local || at >= n || text_[at] != '@') return 0;
  std::size_t e = at + 1;
  while (e < n) {
    auto c = static_cast<unsigned char>(text_[e]);
    if (IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.') {
      ++e;
    } else {
      break;
    }
  }
  while (e > at + 1 && text_[e - 1] == '.') --e;
  if (e == at + 1) return 0;
  char last = text_[e - 1];
  if (last == '-' || last == '_') return 0;
  std::string_view domain = text_.substr(at + 1, e - at - 1);
  if (domain.find('.') == std::string_view::npos || domain.find("..") != std::string_view::npos ||
      domain.front() == '.') {
    return 0;
  }
  return e;
}

// An e-mail address whose "@" is at pos_; the local part is taken from the pending plain text.
bool InlineParser::HandleAt() {
  if (InBrackets()) return false;
  std::size_t local = pos_;
  while (local > text_start_) {
    auto c = static_cast<unsigned char>(text_[local - 1]);
    if (IsAsciiAlnum(c) || c == '.' || c == '+' || c == '-' || c == '_') {
      --local;
    } else {
      break;
    }
  }
  if (local == pos_ || !(AtBoundary(local) || AtTextNodeStart(local))) return false;
  std::size_t end = ScanEmailAddress(local);
  if (end == 0) return false;
  AppendAutolink(local, end, "mailto:");
  return true;
}

// Flushes the plain text before `start` and appends a link showing text_[start, end), whose
// destination is `prefix` and that text; continues after it.
void InlineParser::AppendAutolink(std::size_t start, std::size_t end, std::string_view prefix) {
  FlushText(start);
  std::string_view shown = text_.substr(start, end - start);
  Node* link = Append(NodeType::Link);
  link->url = prefix.empty() ? shown : doc_.Intern(std::string(prefix) + std::string(shown));
  Node* label = doc_.NewNode(NodeType::Text);
  label->literal = shown;
  link->AppendChild(label);
  pos_ = end;
  text_start_ = pos_;
  autolink_end_ = end;
}

// "mailto:" and an e-mail address; "xmpp:", an address and optionally "/" and a resource of
// alphanumerics, "@" and "." (trailing periods outside).
bool InlineParser::MatchProtocolAutolink(std::size_t start, std::string_view scheme) {
  bool xmpp = EqualsIgnoreCase(scheme, "xmpp");
  if (!xmpp && !EqualsIgnoreCase(scheme, "mailto")) return false;
  std::size_t end = ScanEmailAddress(pos_ + 1);
  if (end == 0) return false;
  if (xmpp && end < text_.size() && text_[end] == '/') {
    std::size_t r = end + 1;
    while (r < text_.size() &&
           (IsAsciiAlnum(static_cast<unsigned char>(text_[r])) || text_[r] == '@' || text_[r] == '.')) {
      ++r;
    }
    while (r > end + 1 && text_[r - 1] == '.') --r;
    if (r > end + 1) end = r;
  }
  AppendAutolink(start, end, "");
  return true;
}

// Extended autolinks start at the start of the text, after white space, or after one of "*_~(".
bool InlineParser::AtBoundary(std::size_t pos) const {
  if (pos == 0) return true;
  auto prev = static_cast<unsigned char>(text_[pos - 1]);
  return IsAsciiSpace(prev) || prev == '*' || prev == '_' || prev == '~' || prev == '(';
}

// E-mail addresses are recognised in every text node, so one may also start the text right
// after inline HTML, a code span, a link, an image or a footnote reference. Not right after an
// extended autolink: the characters that follow it continue the same word.
bool InlineParser::AtTextNodeStart(std::size_t pos) const {
  if (pos != text_start_ || pos == autolink_end_) return false;
  const Node* last = parent_->last_child;
  return last != nullptr ? EndsTextNode(last) : piece_ends_text_;
}

// Whether `last`, the last node so far, ends a text node. Emphasis that
// paired while scanning stands where the Text node holding its closer stood
// before pairing, so it does not.
bool InlineParser::EndsTextNode(const Node* last) {
  if (last == nullptr) return false;
  const NodeType t = last->type;
  return t != NodeType::Text && t != NodeType::Emph && t != NodeType::Strong && t != NodeType::Strikethrough;
}

}  // namespace quillbook::markdown::detail
