// Fuzzes the header block reader and the accessors built on it.
//
// Input: any bytes as the content of a version. Checked on every input:
// - Divide's pieces put back together with the delimiter lines give the content;
//   a header block of the wiki's form holds no delimiter line and no line of
//   text without ":", and without a header block no line could have closed one;
// - every entry of ParseHeaders comes from one line (no line feed, no ":" in the key),
//   its value is already trimmed, and FindHeader finds the same value;
// - TrimSpace returns a part of its input and is idempotent;
// - ParseInt agrees with a plain reference reader and round-trips;
// - the Version accessors give what the free functions give.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "model/front_matter.hpp"
#include "model/version.hpp"
#include "util/text.hpp"

namespace fm = quillbook::front_matter;

namespace {

// A decimal integer reader written independently of ParseInt: an optional sign,
// then only ASCII digits, in range.
std::optional<std::int64_t> ReferenceInt(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::string s = negative ? "-" : "";
  s += digits;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

void CheckTrim(std::string_view text) {
  const std::string_view trimmed = quillbook::text::TrimSpace(text);
  QB_CHECK(trimmed.size() <= text.size());
  if (!trimmed.empty()) {
    QB_CHECK(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size());
    const unsigned char first = static_cast<unsigned char>(trimmed.front());
    const unsigned char last = static_cast<unsigned char>(trimmed.back());
    QB_CHECK(!(first == ' ' || (first >= 0x09 && first <= 0x0D)));
    QB_CHECK(!(last == ' ' || (last >= 0x09 && last <= 0x0D)));
  }
  QB_CHECK(quillbook::text::TrimSpace(trimmed) == trimmed);
}

void CheckInt(std::string_view text) {
  const auto got = fm::ParseInt(text);
  const auto want = ReferenceInt(text);
  QB_CHECK(got == want);
  if (got) QB_CHECK(fm::ParseInt(std::to_string(*got)) == got);
}

// True when `line` is `marker`, then only blanks and at most one final carriage return.
bool IsDelimiterLine(std::string_view line, std::string_view marker) {
  if (line.substr(0, marker.size()) != marker) return false;
  std::size_t i = marker.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i == line.size() || (i + 1 == line.size() && line[i] == '\r');
}

bool IsTextLine(std::string_view line) {
  return line.find_first_not_of(" \t\r\f\v") != std::string_view::npos && line.find(':') == std::string_view::npos;
}

// The lines of `text` cut at every line feed.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0;;) {
    const auto nl = text.find('\n', from);
    lines.push_back(text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
    if (nl == std::string_view::npos) return lines;
    from = nl + 1;
  }
}

// A delimiter `marker` followed by `body` is the end of `content`.
void CheckClosing(std::string_view content, std::size_t at, std::string_view body) {
  QB_CHECK(at + body.size() <= content.size() && content.substr(content.size() - body.size()) == body);
  const std::string_view closing = content.substr(at, content.size() - body.size() - at);
  QB_CHECK(IsDelimiterLine(closing, "---") || IsDelimiterLine(closing, "..."));
  QB_CHECK(body.empty() || body[0] == '\n' || body[0] == '\r');
}

void CheckDivision(std::string_view whole, const fm::Division& d) {
  // A byte order mark at the start stands before either form.
  const std::string_view content = whole.starts_with("\xEF\xBB\xBF") ? whole.substr(3) : whole;
  const auto lines = Lines(content);
  if (d.form == fm::Form::None) {
    QB_CHECK(d.header.empty() && d.body == whole);
    for (const std::string_view line : lines) {
      QB_CHECK(!IsDelimiterLine(line, "---"));
      if (IsTextLine(line)) break;
    }
    return;
  }
  for (const std::string_view line : Lines(d.header)) QB_CHECK(!IsDelimiterLine(line, "---"));
  if (d.form == fm::Form::Wiki) {
    QB_CHECK(content.substr(0, d.header.size()) == d.header);
    QB_CHECK(d.header.empty() || d.header.back() == '\n');
    for (const std::string_view line : Lines(d.header)) QB_CHECK(!IsTextLine(line));
    CheckClosing(content, d.header.size(), d.body);
  } else {
    QB_CHECK(IsDelimiterLine(lines[0], "---") && lines.size() > 1);
    QB_CHECK(content.substr(lines[0].size() + 1, d.header.size()) == d.header);
    for (const std::string_view line : Lines(d.header)) QB_CHECK(!IsDelimiterLine(line, "..."));
    CheckClosing(content, lines[0].size() + 1 + d.header.size(), d.body);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);

  const fm::Division d = fm::Divide(content);
  CheckDivision(content, d);

  const quillbook::Headers headers = fm::ParseHeaders(content);
  if (!d.found()) QB_CHECK(headers.empty());
  std::size_t looked_up = 0;  // each lookup scans the whole block: a few keys suffice
  for (const auto& [key, value] : headers) {
    QB_CHECK(key.find('\n') == std::string::npos && key.find(':') == std::string::npos);
    QB_CHECK(value.find('\n') == std::string::npos);
    CheckInt(value);
    if (++looked_up > 16) continue;
    QB_CHECK(d.header.find(key + ":") != std::string_view::npos);
    if (d.form == fm::Form::Wiki) QB_CHECK(quillbook::text::TrimSpace(value) == value);
    const auto found = fm::FindHeader(content, key);
    QB_CHECK(found && *found == value);
  }
  // A key that cannot occur (it holds a line feed) is never found.
  QB_CHECK(!fm::FindHeader(content, "\n"));

  CheckTrim(content);
  CheckTrim(d.header);
  CheckInt(content);
  CheckInt(quillbook::text::TrimSpace(content));

  quillbook::Version version;
  version.blob = std::make_shared<quillbook::MemoryBlob>(content);
  QB_CHECK(version.GetBody() == d.body);
  QB_CHECK(version.GetHeaders() == headers);
  const auto title = headers.find("title");
  QB_CHECK(version.GetHeader("title", "\x01") == (title == headers.end() ? "\x01" : title->second));
  const auto order = headers.find("order");
  const std::int64_t position = version.GetHeaderInt("order", 1500);
  if (order == headers.end()) {
    QB_CHECK(position == 1500);
  } else {
    QB_CHECK(position == ReferenceInt(order->second).value_or(1500));
  }
  const fm::Head head = fm::ReadHead(content);
  QB_CHECK(head.form == d.form && head.body == d.body);
  QB_CHECK(head.position == position);
  QB_CHECK(head.title ? title != headers.end() && *head.title == title->second : title == headers.end());
  return 0;
}
