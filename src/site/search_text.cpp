#include "site/search_text.hpp"

#include <algorithm>
#include <cstdint>

#include "markdown/entities.hpp"
#include "util/text.hpp"

namespace quillbook::site {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  // `at` must not exceed the size, or the unsigned subtraction wraps; ClosingEnd passes the
  // position just after a found "</". Only `text` is folded, so `prefix` must already be lower
  // case.
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    if (text::AsciiLower(text[at + k]) != prefix[k]) return false;
  }
  return true;
}

// Where the tag starting at `at` (which holds "<") ends, just past its ">",
// quoted attribute values skipped; npos when it never ends.
std::size_t TagEnd(std::string_view html, std::size_t at) {
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '>') return i + 1;
    if (c == '"' || c == '\'') {
      // Jumps to the matching quote so that a ">" inside a value does not end the tag: <a
      // title="x>y"> ends at its second ">".
      i = html.find(c, i + 1);
      if (i == std::string_view::npos) return i;
    }
  }
  return std::string_view::npos;
}

// Where the element `name` (lower case) that starts before `from` is closed:
// just past its end tag, or npos.
std::size_t ClosingEnd(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    if (!StartsWithNoCase(html, at + 2, name)) continue;
    const std::size_t after = at + 2 + name.size();
    // A letter or digit here means a longer name: when "a" is sought, "</abbr>" is passed over.
    if (after < html.size() && (IsAsciiAlpha(html[after]) || (html[after] >= '0' && html[after] <= '9'))) continue;
    return TagEnd(html, at);
  }
  return std::string_view::npos;
}

// Appends text to the string it is pointed at, collapsing ASCII white space
// to single spaces.
class TextSink {
 public:
  explicit TextSink(std::string& out) : out_(&out) {}
  /// Writes on into `out` from now on, as into an empty string.
  void PointAt(std::string& out) {
    out_ = &out;
    pendingSpace_ = false;
  }
  void Space() { pendingSpace_ = !out_->empty(); }
  void Put(std::string_view s) {
    for (const char c : s) {
      if (IsSpace(c)) {
        Space();
        continue;
      }
      if (pendingSpace_) *out_ += ' ';
      pendingSpace_ = false;
      *out_ += c;
    }
  }

 private:
  std::string* out_;
  bool pendingSpace_ = false;
};

// The value of the attribute `name` (lower case) in `attrs`, the text of a
// start tag after its name up to and with its ">", character references
// decoded; empty when the tag has no such attribute.
std::string AttributeValue(std::string_view attrs, std::string_view name) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && (IsSpace(attrs[i]) || attrs[i] == '/')) ++i;
    if (i >= attrs.size() || attrs[i] == '>') break;
    const std::size_t nameAt = i;
    while (i < attrs.size() && !IsSpace(attrs[i]) && attrs[i] != '=' && attrs[i] != '>' && attrs[i] != '/') ++i;
    const std::string_view attr = attrs.substr(nameAt, i - nameAt);
    while (i < attrs.size() && IsSpace(attrs[i])) ++i;
    std::string_view value;
    if (i < attrs.size() && attrs[i] == '=') {
      ++i;
      while (i < attrs.size() && IsSpace(attrs[i])) ++i;
      if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
        const std::size_t close = attrs.find(attrs[i], i + 1);
        if (close == std::string_view::npos) break;
        value = attrs.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        const std::size_t valueAt = i;
        while (i < attrs.size() && !IsSpace(attrs[i]) && attrs[i] != '>') ++i;
        value = attrs.substr(valueAt, i - valueAt);
      }
    }
    if (attr.size() == name.size() && StartsWithNoCase(attr, 0, name)) {
      std::string decoded;
      markdown::detail::AppendEntitiesDecoded(value, decoded);
      return decoded;
    }
  }
  return {};
}

std::string Joined(const std::vector<Section>& sections, std::string Section::*part) {
  std::string out;
  for (const Section& s : sections) {
    const std::string& piece = s.*part;
    if (piece.empty()) continue;
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

}  // namespace

std::string PageText::Headings() const { return Joined(sections, &Section::heading); }
std::string PageText::Body() const { return Joined(sections, &Section::text); }

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (text::NextCodePoint(text, i) == text::kReplacementCharacter) {
      text::AppendCodePoint(out, text::kReplacementCharacter);  // an invalid byte, or the character itself
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

PageText ExtractText(std::string_view input) {
  const std::string html = ValidUtf8(input);
  const std::string_view h = html;
  PageText text;
  TextSink body(text.sections.back().text), headings(text.sections.back().heading);
  int inHeading = 0;
  std::size_t i = 0;
  while (i < h.size()) {
    TextSink& sink = inHeading > 0 ? headings : body;
    const char c = h[i];
    if (c == '&') {
      markdown::detail::EntityValue value;
      if (const std::size_t n = markdown::detail::MatchEntity(h, i, value); n > 0) {
        sink.Put(value.text);
        i += n;
      } else {
        sink.Put("&");
        ++i;
      }
      continue;
    }
    if (c != '<') {
      const std::size_t next = std::min(h.find_first_of("<&", i), h.size());
      sink.Put(h.substr(i, next - i));
      i = next;
      continue;
    }
    if (h.substr(i, 4) == "<!--") {
      const std::size_t end = h.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      sink.Space();
      continue;
    }
    const bool closing = i + 1 < h.size() && h[i + 1] == '/';
    const std::size_t nameAt = i + (closing ? 2 : 1);
    const bool declaration = !closing && i + 1 < h.size() && (h[i + 1] == '!' || h[i + 1] == '?');
    if (!declaration && !(nameAt < h.size() && IsAsciiAlpha(h[nameAt]))) {
      sink.Put("<");
      ++i;
      continue;
    }
    const std::size_t end = TagEnd(h, i);
    if (end == std::string_view::npos) break;
    std::size_t nameEnd = nameAt;
    while (nameEnd < end && (IsAsciiAlpha(h[nameEnd]) || (h[nameEnd] >= '0' && h[nameEnd] <= '9'))) ++nameEnd;
    std::string name;
    for (std::size_t k = nameAt; k < nameEnd; ++k) name += text::AsciiLower(h[k]);
    i = end;
    sink.Space();
    if (declaration) continue;
    const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    if (heading) {
      if (!closing && inHeading == 0) {
        // A heading opens the next section; headings inside it stay its own.
        text.sections.push_back({AttributeValue(h.substr(nameEnd, end - nameEnd), "id"), {}, {}});
        body.PointAt(text.sections.back().text);
        headings.PointAt(text.sections.back().heading);
      }
      inHeading = std::max(0, inHeading + (closing ? -1 : 1));
      (inHeading > 0 ? headings : body).Space();
      continue;
    }
    if (closing) continue;
    // Content no reader sees as text: scripts, styles, the footnotes' back-links.
    const bool backLink =
        name == "a" && h.substr(nameEnd, end - nameEnd).find("footnote-backref") != std::string_view::npos;
    if (name == "script" || name == "style" || backLink) {
      const std::size_t after = ClosingEnd(h, end, name);
      if (after == std::string_view::npos) break;
      i = after;
    }
  }
  return text;
}

}  // namespace quillbook::site
