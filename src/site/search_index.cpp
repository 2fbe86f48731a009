#include "site/search_index.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "markdown/entities.hpp"
#include "util/text.hpp"

namespace quillbook {
namespace embedded {
extern const std::string_view minisearch_js;
}  // namespace embedded
}  // namespace quillbook

namespace quillbook::site {

std::string_view SearchLibraryJs() { return embedded::minisearch_js; }

namespace {

constexpr utf8proc_int32_t kReplacement = 0xFFFD;

// `text` with every invalid byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (text::NextCodePoint(text, i) == kReplacement) {
      text::AppendCodePoint(out, kReplacement);  // an invalid byte, or the character itself
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    if (Lower(text[at + k]) != prefix[k]) return false;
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
    if (after < html.size() && (IsAsciiAlpha(html[after]) || (html[after] >= '0' && html[after] <= '9'))) continue;
    return TagEnd(html, at);
  }
  return std::string_view::npos;
}

// Appends text, collapsing ASCII white space to single spaces.
class TextSink {
 public:
  explicit TextSink(std::string& out) : out_(out) {}
  void Space() { pendingSpace_ = !out_.empty(); }
  void Put(std::string_view s) {
    for (const char c : s) {
      if (IsSpace(c)) {
        Space();
        continue;
      }
      if (pendingSpace_) out_ += ' ';
      pendingSpace_ = false;
      out_ += c;
    }
  }

 private:
  std::string& out_;
  bool pendingSpace_ = false;
};

// Unicode separators, punctuation and line ends: where the library splits words.
bool IsWordSeparator(utf8proc_int32_t c) {
  if (c == '\n' || c == '\r') return true;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO: return true;
    default: return false;
  }
}

bool IsCased(utf8proc_int32_t c) {
  return utf8proc_category(c) == UTF8PROC_CATEGORY_LT || utf8proc_tolower(c) != c || utf8proc_toupper(c) != c;
}

bool IsCaseIgnorable(utf8proc_int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK: return true;
    default: return false;
  }
}

// The full lower-case mapping of one word, as JavaScript's toLowerCase: the
// simple mapping, except for U+0130 (two characters) and the capital sigma at
// the end of a word (final form).
std::string LowerWord(std::string_view word) {
  if (std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(word);
    for (char& c : out) c = Lower(c);
    return out;
  }
  std::vector<utf8proc_int32_t> cps;
  for (std::size_t i = 0; i < word.size();) cps.push_back(text::NextCodePoint(word, i));
  std::string out;
  out.reserve(word.size());
  for (std::size_t k = 0; k < cps.size(); ++k) {
    const auto c = cps[k];
    if (c < 0x80) {
      out += Lower(static_cast<char>(c));
    } else if (c == 0x130) {
      out += "i\xCC\x87";
    } else if (c == 0x3A3) {
      std::size_t b = k;
      while (b > 0 && IsCaseIgnorable(cps[b - 1])) --b;
      std::size_t a = k + 1;
      while (a < cps.size() && IsCaseIgnorable(cps[a])) ++a;
      const bool final = b > 0 && IsCased(cps[b - 1]) && !(a < cps.size() && IsCased(cps[a]));
      text::AppendCodePoint(out, final ? 0x3C2 : 0x3C3);
    } else {
      text::AppendCodePoint(out, utf8proc_tolower(c));
    }
  }
  return out;
}

// Calls `piece` for every piece of `text` between separator runs, the empty
// pieces at the start or end included, as JavaScript's split does.
template <class F>
void SplitWords(std::string_view text, F&& piece) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (!IsWordSeparator(text::NextCodePoint(text, i))) continue;
    piece(text.substr(start, at - start));
    while (i < text.size()) {
      std::size_t j = i;
      if (!IsWordSeparator(text::NextCodePoint(text, j))) break;
      i = j;
    }
    start = i;
  }
  piece(text.substr(start));
}

void AppendNumber(std::string& out, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void AppendNumber(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace

PageText ExtractText(std::string_view input) {
  const std::string html = ValidUtf8(input);
  const std::string_view h = html;
  PageText text;
  TextSink body(text.body), headings(text.headings);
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
    for (std::size_t k = nameAt; k < nameEnd; ++k) name += Lower(h[k]);
    i = end;
    sink.Space();
    if (declaration) continue;
    const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    if (heading) {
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

std::string Excerpt(std::string_view body, std::size_t limit) {
  std::size_t i = 0, count = 0;
  while (i < body.size() && count < limit) {
    text::NextCodePoint(body, i);
    ++count;
  }
  if (i >= body.size()) return ValidUtf8(body);
  std::string_view cut = body.substr(0, i);
  if (const std::size_t space = cut.rfind(' '); space != std::string_view::npos && space >= cut.size() / 2) {
    cut = cut.substr(0, space);
  }
  while (!cut.empty() && cut.back() == ' ') cut.remove_suffix(1);
  return ValidUtf8(cut) + "\xE2\x80\xA6";
}

void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      const std::size_t start = i;
      const auto cp = text::NextCodePoint(text, i);
      if (cp == 0x2028 || cp == 0x2029) {
        out += cp == 0x2028 ? "\\u2028" : "\\u2029";
      } else if (cp == kReplacement) {
        text::AppendCodePoint(out, kReplacement);
      } else {
        out.append(text.substr(start, i - start));
      }
      continue;
    }
    ++i;
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          out += static_cast<char>(b);
        }
    }
  }
  out += '"';
}

namespace {

// One field of a page, its words split and folded as the library does: pieces
// between runs of line ends, Unicode separators (Z*) and punctuation (P*),
// each lower-cased by the full Unicode mapping (as JavaScript's toLowerCase).
// The library counts the field's length as its distinct words before folding,
// an empty piece included; the counts per folded word become the postings.
void PrepareField(std::string_view text, std::uint32_t& length,
                  std::vector<std::pair<std::string, std::uint32_t>>& terms) {
  std::unordered_set<std::string_view> distinct;
  std::unordered_map<std::string, std::uint32_t> counts;
  SplitWords(text, [&](std::string_view piece) {
    distinct.insert(piece);
    if (!piece.empty()) ++counts[LowerWord(piece)];
  });
  length = static_cast<std::uint32_t>(distinct.size());
  terms.reserve(counts.size());
  for (auto& [term, count] : counts) terms.emplace_back(term, count);
}

}  // namespace

IndexBuilder::Prepared IndexBuilder::Prepare(std::string_view title, std::string_view link, const PageText& text) {
  Prepared page;
  page.title = ValidUtf8(title);
  page.link = ValidUtf8(link);
  page.excerpt = Excerpt(text.body);
  PrepareField(page.title, page.length[0], page.terms[0]);
  PrepareField(ValidUtf8(text.headings), page.length[1], page.terms[1]);
  PrepareField(ValidUtf8(text.body), page.length[2], page.terms[2]);
  return page;
}

void IndexBuilder::Add(Prepared page) {
  const auto id = static_cast<std::uint32_t>(pages_.size());
  for (std::size_t field = 0; field < kFields; ++field) {
    // A running mean, computed as the library computes it, so that a loaded
    // index scores exactly like one the library built itself.
    averageLength_[field] = (averageLength_[field] * id + static_cast<double>(page.length[field])) / (id + 1.0);
    for (auto& [term, count] : page.terms[field]) {
      terms_.try_emplace(std::move(term)).first->second[field].push_back({id, count});
    }
  }
  pages_.push_back({std::move(page.title), std::move(page.link), std::move(page.excerpt), page.length});
}

std::string IndexBuilder::Json() const {
  std::string out;
  const std::uint64_t n = pages_.size();
  out += "{\"documentCount\":";
  AppendNumber(out, n);
  out += ",\"nextId\":";
  AppendNumber(out, n);
  out += ",\"documentIds\":{";
  for (std::uint64_t k = 0; k < n; ++k) {
    if (k > 0) out += ',';
    out += '"';
    AppendNumber(out, k);
    out += "\":";
    AppendNumber(out, k);
  }
  out += "},\"fieldIds\":{\"t\":0,\"h\":1,\"b\":2},\"fieldLength\":{";
  for (std::uint64_t k = 0; k < n; ++k) {
    if (k > 0) out += ',';
    out += '"';
    AppendNumber(out, k);
    out += "\":[";
    for (std::size_t f = 0; f < kFields; ++f) {
      if (f > 0) out += ',';
      AppendNumber(out, std::uint64_t{pages_[k].length[f]});
    }
    out += ']';
  }
  out += "},\"averageFieldLength\":[";
  for (std::size_t f = 0; f < kFields; ++f) {
    if (f > 0) out += ',';
    AppendNumber(out, averageLength_[f]);
  }
  out += "],\"storedFields\":{";
  for (std::uint64_t k = 0; k < n; ++k) {
    const Page& p = pages_[k];
    if (k > 0) out += ',';
    out += '"';
    AppendNumber(out, k);
    out += "\":{\"t\":";
    AppendJsonString(p.title, out);
    out += ",\"l\":";
    AppendJsonString(p.link, out);
    out += ",\"x\":";
    AppendJsonString(p.excerpt, out);
    out += '}';
  }
  out += "},\"dirtCount\":0,\"index\":[";
  std::vector<const decltype(terms_)::value_type*> sorted;
  sorted.reserve(terms_.size());
  for (const auto& entry : terms_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  bool firstTerm = true;
  for (const auto* entry : sorted) {
    if (!firstTerm) out += ',';
    firstTerm = false;
    out += '[';
    AppendJsonString(entry->first, out);
    out += ",{";
    bool firstField = true;
    for (std::size_t f = 0; f < kFields; ++f) {
      const auto& postings = entry->second[f];
      if (postings.empty()) continue;
      if (!firstField) out += ',';
      firstField = false;
      out += '"';
      AppendNumber(out, std::uint64_t{f});
      out += "\":{";
      for (std::size_t k = 0; k < postings.size(); ++k) {
        if (k > 0) out += ',';
        out += '"';
        AppendNumber(out, std::uint64_t{postings[k].page});
        out += "\":";
        AppendNumber(out, std::uint64_t{postings[k].count});
      }
      out += '}';
    }
    out += "}]";
  }
  out += "],\"serializationVersion\":2}";
  return out;
}

}  // namespace quillbook::site
