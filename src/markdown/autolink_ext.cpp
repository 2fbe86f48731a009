// Extended autolinks (extension): bare "www." addresses, "http://", "https://" and "ftp://"
// URLs, recognised while scanning, and bare e-mail addresses, recognised afterwards in the
// finished text nodes. Trailing punctuation and unbalanced closing parentheses stay outside.
#include <string>

#include "markdown/inline_chars.hpp"
#include "markdown/inline_parser.hpp"

namespace quillbook::markdown::detail {
namespace {

/// A character that may appear in a host name: ASCII alphanumeric, or any non-ASCII
/// character that is neither white space nor punctuation. Sets `len` to its byte length.
bool IsHostChar(std::string_view text, std::size_t i, std::size_t& len) {
  auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    len = 1;
    return IsAsciiAlnum(c);
  }
  std::int32_t cp = CodePointAt(text, i);
  len = 1;
  while (i + len < text.size() && len < 4 && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
  return cp != 0xFFFD && !IsUnicodeWhitespace(cp) && !IsUnicodePunct(cp);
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
      ++underscores_last;
      ++i;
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
      case '?': case '!': case '.': case ',': case ':': case '*': case '_': case '~': case '\'': case '"':
        --end;
        break;
      case ';': {
        std::size_t p = end - 1;
        while (p > start && IsAsciiAlnum(static_cast<unsigned char>(text[p - 1]))) --p;
        if (p < end - 1 && p > start && text[p - 1] == '&') {
          end = p - 1;
        } else {
          --end;
        }
        break;
      }
      default:
        return end;
    }
  }
  return end;
}

/// The end of the run of non-space characters other than "<" from `from`.
std::size_t PathEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && !IsAsciiSpace(static_cast<unsigned char>(text[from])) && text[from] != '<') ++from;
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
  if (!brackets_.empty()) return false;  // no links inside link text
  if (pos_ > 0) {
    auto prev = static_cast<unsigned char>(text_[pos_ - 1]);
    if (!IsAsciiSpace(prev) && prev != '*' && prev != '_' && prev != '~' && prev != '(') return false;
  }
  if (text_.substr(pos_, 4) != "www.") return false;
  std::size_t domain_end = ScanDomain(text_, pos_, false);
  if (domain_end == pos_) return false;
  std::size_t end = TrimLinkEnd(text_, pos_, PathEnd(text_, domain_end));
  if (end <= pos_ + 4) return false;
  FlushText(pos_);
  std::string_view shown = text_.substr(pos_, end - pos_);
  Node* link = Append(NodeType::Link);
  link->url = doc_.Intern("http://" + std::string(shown));
  Node* label = doc_.NewNode(NodeType::Text);
  label->literal = shown;
  link->AppendChild(label);
  pos_ = end;
  text_start_ = pos_;
  return true;
}

// "://" after the scheme "http", "https" or "ftp" (the letters just before the ":").
bool InlineParser::HandleSchemeColon() {
  if (!brackets_.empty()) return false;
  if (text_.substr(pos_ + 1, 2) != "//") return false;
  std::size_t start = pos_;
  while (start > text_start_ && IsAsciiAlpha(static_cast<unsigned char>(text_[start - 1]))) --start;
  std::string_view scheme = text_.substr(start, pos_ - start);
  if (!EqualsIgnoreCase(scheme, "http") && !EqualsIgnoreCase(scheme, "https") && !EqualsIgnoreCase(scheme, "ftp")) {
    return false;
  }
  std::size_t host = pos_ + 3;
  std::size_t domain_end = ScanDomain(text_, host, true);
  if (domain_end == host) return false;
  std::size_t end = TrimLinkEnd(text_, start, PathEnd(text_, domain_end));
  if (end <= host) return false;
  FlushText(start);
  std::string_view shown = text_.substr(start, end - start);
  Node* link = Append(NodeType::Link);
  link->url = shown;
  Node* label = doc_.NewNode(NodeType::Text);
  label->literal = shown;
  link->AppendChild(label);
  pos_ = end;
  text_start_ = pos_;
  return true;
}

// Finds e-mail addresses in every text node outside links, walking the tree without recursion.
void InlineParser::LinkEmailAddresses() {
  Node* node = parent_->first_child;
  while (node != nullptr) {
    if (node->type == NodeType::Text) {
      LinkEmailsInText(node);
    }
    // LinkEmailsInText may have added siblings after `node`; they are visited next.
    if (node->first_child != nullptr && node->type != NodeType::Link && node->type != NodeType::Image) {
      node = node->first_child;
      continue;
    }
    while (node != nullptr && node != parent_ && node->next == nullptr) node = node->parent;
    if (node == nullptr || node == parent_) break;
    node = node->next;
  }
}

// Splits `text` around the first e-mail address in it, if any; the rest of the text becomes a
// Text node after the link, which the caller's walk visits next.
void InlineParser::LinkEmailsInText(Node* text) {
  std::string_view s = text->literal;
  std::size_t offset = 0;
  while (true) {
    std::size_t at = s.find('@', offset);
    if (at == std::string_view::npos) return;
    std::size_t local = at;
    while (local > offset) {
      auto c = static_cast<unsigned char>(s[local - 1]);
      if (IsAsciiAlnum(c) || c == '.' || c == '+' || c == '-' || c == '_') {
        --local;
      } else {
        break;
      }
    }
    bool after_slash = local > offset && s[local - 1] == '/';
    if (local == at || after_slash) {
      offset = at + 1;
      continue;
    }
    // The domain: alphanumerics, "-", "_", and periods followed by an alphanumeric.
    std::size_t e = at + 1;
    std::size_t periods = 0;
    bool second_at = false;
    while (e < s.size()) {
      auto c = static_cast<unsigned char>(s[e]);
      if (IsAsciiAlnum(c) || c == '-' || c == '_') {
        ++e;
      } else if (c == '.' && e + 1 < s.size() && IsAsciiAlnum(static_cast<unsigned char>(s[e + 1]))) {
        ++periods;
        ++e;
      } else {
        second_at = c == '@';
        break;
      }
    }
    auto last = static_cast<unsigned char>(s[e - 1]);
    if (second_at || e - at < 2 || periods == 0 || !(IsAsciiAlpha(last) || last == '.')) {
      offset = at + 1;
      continue;
    }
    std::size_t end = TrimLinkEnd(s, at, e);
    if (end <= at + 1) {
      offset = at + 1;
      continue;
    }
    std::string_view address = s.substr(local, end - local);
    Node* link = doc_.NewNode(NodeType::Link);
    link->url = doc_.Intern("mailto:" + std::string(address));
    Node* label = doc_.NewNode(NodeType::Text);
    label->literal = address;
    link->AppendChild(label);
    text->InsertAfter(link);
    if (end < s.size()) {
      Node* rest = doc_.NewNode(NodeType::Text);
      rest->literal = s.substr(end);
      link->InsertAfter(rest);
    }
    text->literal = s.substr(0, local);
    return;
  }
}

}  // namespace quillbook::markdown::detail
