// NormalizeLabel: the matching form of a link label (white space collapsed, Unicode case fold).
#include <cstdlib>
#include <string>
#include <string_view>

#include <utf8proc.h>

#include "markdown/inline_chars.hpp"
#include "markdown/inlines.hpp"

namespace quillbook::markdown {

std::string NormalizeLabel(std::string_view label) {
  std::string collapsed;
  collapsed.reserve(label.size());
  bool ascii = true;
  bool pending_space = false;
  for (char ch : label) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      pending_space = true;
      continue;
    }
    if (pending_space && !collapsed.empty()) collapsed.push_back(' ');
    pending_space = false;
    if (c >= 0x80) ascii = false;
    collapsed.push_back(static_cast<char>(detail::AsciiLower(c)));
  }
  if (ascii) return collapsed;
  // Full case folding (e.g. "ẞ" -> "ss"); ASCII letters are already lower case, which folding keeps.
  utf8proc_uint8_t* folded = nullptr;
  utf8proc_ssize_t len = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(collapsed.data()),
                                      static_cast<utf8proc_ssize_t>(collapsed.size()), &folded,
                                      static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_STABLE));
  if (len < 0) return collapsed;  // invalid UTF-8: compare the ASCII-folded bytes
  std::string out(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(len));
  std::free(folded);
  return out;
}

}  // namespace quillbook::markdown
