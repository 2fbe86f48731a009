// Unescape: backslash escapes and character references of destinations, titles and info strings.
#include <string>
#include <string_view>

#include "markdown/entities.hpp"
#include "markdown/inline_chars.hpp"
#include "markdown/inlines.hpp"

namespace quillbook::markdown {

// Plain runs are copied whole, and the output is not scanned again: "\&amp;" gives the literal
// text "&amp;".
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    std::size_t j = i;
    while (j < n && text[j] != '\\' && text[j] != '&') ++j;
    out.append(text.substr(i, j - i));
    if (j >= n) break;
    if (text[j] == '\\') {
      if (j + 1 < n && detail::IsAsciiPunct(static_cast<unsigned char>(text[j + 1]))) {
        out.push_back(text[j + 1]);
        i = j + 2;
      } else {
        // Before anything but ASCII punctuation, or at the end of the text, the backslash stays:
        // "a\b" is unchanged.
        out.push_back('\\');
        i = j + 1;
      }
      continue;
    }
    detail::EntityValue value;
    std::size_t len = detail::MatchEntity(text, j, value);
    // len counts source bytes from the "&"; zero means that no reference starts here, so the
    // ampersand is kept.
    if (len == 0) {
      out.push_back('&');
      i = j + 1;
    } else {
      out.append(value.text);
      i = j + len;
    }
  }
  return out;
}

}  // namespace quillbook::markdown
