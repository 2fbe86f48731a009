#include "site/xml_text.hpp"

#include <cstdint>

#include "util/text.hpp"

namespace quillbook::site {
namespace {

constexpr std::string_view kReplacement = "\uFFFD";

bool AllowedInXml(std::int32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    // A broken sequence decodes as U+FFFD one byte at a time, so the rest of
    // it is looked at anew.
    const std::int32_t cp = text::NextCodePoint(text, at);
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (cp == text::kReplacementCharacter || !AllowedInXml(cp)) {
          out += kReplacement;
        } else {
          out.append(text.substr(start, at - start));
        }
    }
  }
}

std::string XmlText(std::string_view text) {
  std::string out;
  AppendXmlText(out, text);
  return out;
}

}  // namespace quillbook::site
