// Fuzzes the escapers of the page layout and the URL normaliser.
//
// Checked on every input:
// - escaped text holds no raw <, >, ", ', + or NUL, every "&" starts one of the
//   six references it writes, and reading them back gives the input (NUL as U+FFFD);
// - a normalised URL holds only the allowed bytes and "%" before two hex
//   digits, agrees with a plain reference, is idempotent, and decodes to what
//   the input decodes to;
// - a script string holds no quote, line break or HTML special once escaped,
//   and its escapes read back give the input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "site/escape.hpp"

namespace {

constexpr std::string_view kReferences[] = {"&amp;", "&lt;", "&gt;", "&#34;", "&#39;", "&#43;"};
constexpr std::string_view kPlain = "&<>\"'+";
constexpr std::string_view kFffd = "\xEF\xBF\xBD";

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Checks the shape of escaped text and reads its references back.
std::string UnescapeText(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    QB_CHECK(s[i] != '<' && s[i] != '>' && s[i] != '"' && s[i] != '\'' && s[i] != '+' && s[i] != '\0');
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    bool known = false;
    for (std::size_t k = 0; k < 6; ++k) {
      if (s.substr(i, kReferences[k].size()) == kReferences[k]) {
        out += kPlain[k];
        i += kReferences[k].size();
        known = true;
        break;
      }
    }
    QB_CHECK(known);
  }
  return out;
}

bool UrlKeeps(unsigned char b) {
  if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) return true;
  return std::string_view("-._~:/?#[]@!$&*+,;=").find(static_cast<char>(b)) != std::string_view::npos;
}

std::string ReferenceNormalize(std::string_view url) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto b = static_cast<unsigned char>(url[i]);
    if (b == '%') {
      const bool escape = url.size() - i >= 3 && IsHex(url[i + 1]) && IsHex(url[i + 2]);
      out += escape ? "%" : "%25";
    } else if (UrlKeeps(b)) {
      out += static_cast<char>(b);
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// Decodes "%" and two hex digits; any other "%" stays.
std::string PercentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && s.size() - i >= 3 && IsHex(s[i + 1]) && IsHex(s[i + 2])) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads the escapes of a script string body back; checks no raw quote or line break is left.
std::string UnescapeScript(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    QB_CHECK(c != '\'' && c != '"' && c != '`' && c != '\n' && c != '\r' && c != '<' && c != '>');
    QB_CHECK(s.substr(i, 3) != "\xE2\x80\xA8" && s.substr(i, 3) != "\xE2\x80\xA9");
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    QB_CHECK(i + 1 < s.size());
    const char e = s[i + 1];
    switch (e) {
      case 't':
        out += '\t';
        i += 2;
        continue;
      case 'n':
        out += '\n';
        i += 2;
        continue;
      case 'f':
        out += '\f';
        i += 2;
        continue;
      case 'r':
        out += '\r';
        i += 2;
        continue;
      case '\\':
        out += '\\';
        i += 2;
        continue;
      case '/':
        out += '/';
        i += 2;
        continue;
      case 'u': {
        QB_CHECK(s.size() - i >= 6);
        std::uint32_t cp = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
          QB_CHECK(IsHex(s[k]));
          cp = cp * 16 + static_cast<std::uint32_t>(HexValue(s[k]));
        }
        AppendUtf8(out, cp);
        i += 6;
        continue;
      }
      default: QB_CHECK(false && "unknown escape");
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string text = quillbook::site::EscapeText(input);
  std::string with_fffd;
  for (const char c : input) {
    if (c == '\0') {
      with_fffd += kFffd;
    } else {
      with_fffd += c;
    }
  }
  QB_CHECK(UnescapeText(text) == with_fffd);
  std::string appended = "x&";
  quillbook::site::AppendEscapedText(appended, input);
  QB_CHECK(appended == "x&" + text);

  const std::string url = quillbook::site::NormalizeURL(input);
  QB_CHECK(url == ReferenceNormalize(input));
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto b = static_cast<unsigned char>(url[i]);
    QB_CHECK(UrlKeeps(b) || (b == '%' && url.size() - i >= 3 && IsHex(url[i + 1]) && IsHex(url[i + 2])));
  }
  QB_CHECK(quillbook::site::NormalizeURL(url) == url);
  QB_CHECK(PercentDecode(url) == PercentDecode(input));
  QB_CHECK(quillbook::site::EscapeURL(input) == quillbook::site::EscapeText(url));

  const std::string script = quillbook::site::EscapeScriptString(input);
  QB_CHECK(UnescapeScript(UnescapeText(script)) == input);
  return 0;
}
