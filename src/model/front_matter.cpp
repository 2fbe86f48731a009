#include "model/front_matter.hpp"

#include <limits>

#include "util/text.hpp"

namespace quillbook::front_matter {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// True when `line` (without its line feed) is `marker` alone, followed only by
// blanks and a carriage return.
bool IsDelimiter(std::string_view line, std::string_view marker) {
  if (!line.starts_with(marker)) return false;
  line.remove_prefix(marker.size());
  if (line.ends_with('\r')) line.remove_suffix(1);
  for (const char c : line) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

bool IsBlankLine(std::string_view line) {
  for (const char c : line) {
    if (!IsBlank(c) && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

// The body after a delimiter line starting at `at`: from its line break on.
std::string_view BodyAfter(std::string_view content, std::size_t at) {
  std::size_t p = at + 3;
  while (p < content.size() && IsBlank(content[p])) ++p;
  return content.substr(p);
}

// Calls fn(line start, line) for each line of `content` from `from` on, in
// order, until fn returns true; returns whether it did.
template <class Fn>
bool ForEachLine(std::string_view content, std::size_t from, Fn&& fn) {
  while (from <= content.size()) {
    const auto nl = content.find('\n', from);
    const std::size_t end = nl == std::string_view::npos ? content.size() : nl;
    if (fn(from, content.substr(from, end - from))) return true;
    if (nl == std::string_view::npos) return false;
    from = nl + 1;
  }
  return false;
}

Division DivideYaml(std::string_view content) {
  const auto firstEnd = content.find('\n');
  if (firstEnd == std::string_view::npos) return {};
  Division d;
  ForEachLine(content, firstEnd + 1, [&](std::size_t start, std::string_view line) {
    if (!IsDelimiter(line, "---") && !IsDelimiter(line, "...")) return false;
    d = {Form::Yaml, content.substr(firstEnd + 1, start - (firstEnd + 1)), BodyAfter(content, start)};
    return true;
  });
  return d;
}

Division DivideWiki(std::string_view content) {
  Division d{Form::None, {}, content};
  ForEachLine(content, 0, [&](std::size_t start, std::string_view line) {
    if (IsDelimiter(line, "---")) {
      d = {Form::Wiki, content.substr(0, start), BodyAfter(content, start)};
      return true;
    }
    // A line of text before any delimiter: this content has no header block.
    return !IsBlankLine(line) && line.find(':') == std::string_view::npos;
  });
  return d;
}

// A YAML value in matching single or double quotes, without them.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Calls fn(key, value) for each entry line of a header block, in order.
template <class Fn>
void ForEachEntry(const Division& d, Fn&& fn) {
  if (!d.found()) return;
  ForEachLine(d.header, 0, [&](std::size_t, std::string_view line) {
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view value = text::TrimSpace(line.substr(colon + 1));
      fn(line.substr(0, colon), d.form == Form::Yaml ? Unquote(value) : value);
    }
    return false;
  });
}

}  // namespace

Division Divide(std::string_view content) {
  // A byte order mark (as some editors write) is no part of the first line.
  const std::string_view text = content.starts_with("\xEF\xBB\xBF") ? content.substr(3) : content;
  if (IsDelimiter(text.substr(0, text.find('\n')), "---")) {
    if (Division yaml = DivideYaml(text); yaml.found()) return yaml;
  }
  // A first line "---" without a closing line is the wiki's empty header block.
  Division wiki = DivideWiki(text);
  return wiki.found() ? wiki : Division{Form::None, {}, content};
}

Headers ParseHeaders(std::string_view content) {
  Headers headers;
  ForEachEntry(Divide(content), [&](std::string_view key, std::string_view value) {
    headers.insert_or_assign(std::string(key), std::string(value));
  });
  return headers;
}

std::optional<std::string_view> FindHeader(std::string_view content, std::string_view name) {
  std::optional<std::string_view> found;  // the last entry with the key wins
  ForEachEntry(Divide(content), [&](std::string_view key, std::string_view value) {
    if (key == name) found = value;
  });
  return found;
}

Head ReadHead(std::string_view content) {
  const Division d = Divide(content);
  Head head{d.form, std::nullopt, kDefaultPosition, d.body};
  std::optional<std::string_view> order;
  ForEachEntry(d, [&](std::string_view key, std::string_view value) {
    if (key == "title") head.title = value;
    if (key == "order") order = value;
  });
  if (order) head.position = ParseInt(*order).value_or(kDefaultPosition);
  return head;
}

std::optional<std::int64_t> ParseInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate as a negative number so that the minimum value fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

}  // namespace quillbook::front_matter
