/*
 * Builds the escaped forms of inserted values in layers: a URL or script string first gets its own
 * escaping, and the result then passes through EscapeText for the HTML attribute around it. The
 * work is done byte by byte, so UTF-8 sequences need no decoding, and the input is not checked for
 * being valid UTF-8.
 */
#include "site/escape.hpp"

#include <array>

namespace quillbook::site {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Bytes a normalised URL keeps as they are: the unreserved characters and the
// reserved ones except the single quote and the round brackets.
constexpr std::array<bool, 256> MakeUrlKeep() {
  std::array<bool, 256> keep{};
  for (int c = '0'; c <= '9'; ++c) keep[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) keep[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) keep[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("-._~:/?#[]@!$&*+,;=")) keep[static_cast<unsigned char>(c)] = true;
  return keep;
}
constexpr std::array<bool, 256> kUrlKeep = MakeUrlKeep();

// The high four bits come first, so byte 0xC3 becomes "%c3".
void AppendPercent(std::string& out, unsigned char b) {
  out.push_back('%');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 15]);
}

void AppendUnicodeEscape(std::string& out, unsigned int cp) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cp >> shift) & 15]);
}

// The body of a single-quoted script string: quotes, backslash and the HTML
// specials as \u escapes so the result needs no further attribute escaping;
// control characters and the two line separators escaped.
std::string ScriptStringBody(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      case '/': out += "\\/"; continue;
      case '"':
      case '\'':
      case '`':
      case '&':
      case '+':
      case '<':
      case '>': AppendUnicodeEscape(out, c); continue;
      default: break;
    }
    if (c < 0x20) {
      AppendUnicodeEscape(out, c);
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // U+2028 and U+2029 end a line inside older script engines.
      AppendUnicodeEscape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
      // The loop's own step covers the first byte of the three, so two more are skipped.
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

void AppendEscapedText(std::string& out, std::string_view text) {
  // `start` marks the first byte not yet copied. Unchanged bytes are appended as one run when a
  // special character or the end is reached: "a<b" appends "a", "&lt;" and then "b".
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* rep;
    switch (text[i]) {
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      case '"': rep = "&#34;"; break;
      case '\'': rep = "&#39;"; break;
      case '+': rep = "&#43;"; break;
      case '\0': rep = "\xEF\xBF\xBD"; break;
      default: continue;
    }
    out.append(text.substr(start, i - start));
    out += rep;
    start = i + 1;
  }
  out.append(text.substr(start));
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedText(out, text);
  return out;
}

std::string NormalizeURL(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(url[i]);
    if (b == '%') {
      // Keeping a valid escape means a URL that is already normalised stays the same: "%20" is
      // kept, while "100%" becomes "100%25" and "%4" becomes "%254". The length is tested first so
      // that both digits exist before they are read.
      if (i + 2 < url.size() && IsHexDigit(url[i + 1]) && IsHexDigit(url[i + 2])) {
        out.push_back('%');
      } else {
        out += "%25";
      }
    } else if (kUrlKeep[b]) {
      out.push_back(static_cast<char>(b));
    } else {
      AppendPercent(out, b);
    }
  }
  return out;
}

// Normalising comes first so that it sees the raw bytes: a single quote becomes "%27". In the
// other order it would become "&#39;", whose characters are all kept, and the browser would turn
// it back into a quote.
std::string EscapeURL(std::string_view url) { return EscapeText(NormalizeURL(url)); }

std::string EscapeScriptString(std::string_view text) { return EscapeText(ScriptStringBody(text)); }

}  // namespace quillbook::site
