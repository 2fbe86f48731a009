#include "site/xml_text.hpp"

#include <utf8proc.h>

namespace quillbook::site {
namespace {

constexpr std::string_view kReplacement = "\uFFFD";

bool AllowedInXml(utf8proc_int32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
          if (AllowedInXml(c)) {
            out.push_back(static_cast<char>(c));
          } else {
            out += kReplacement;
          }
      }
      ++at;
      continue;
    }
    utf8proc_int32_t cp = -1;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at);
    const utf8proc_ssize_t n = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
    if (n <= 0 || cp < 0 || !AllowedInXml(cp)) {
      // One byte at a time: the rest of a broken sequence is looked at anew.
      out += kReplacement;
      at += n > 0 && cp >= 0 ? static_cast<std::size_t>(n) : 1;
      continue;
    }
    out.append(text.substr(at, static_cast<std::size_t>(n)));
    at += static_cast<std::size_t>(n);
  }
}

std::string XmlText(std::string_view text) {
  std::string out;
  AppendXmlText(out, text);
  return out;
}

}  // namespace quillbook::site
