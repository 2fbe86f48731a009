/*
 * Builds the search index as JSON that the embedded library can load. Prepare does the costly text
 * work for one page and touches no shared state, so it can run on workers. Add then merges each
 * prepared page into the builder, one at a time, and the order of those calls fixes the page ids.
 * Json only reads the result, so it belongs after the last Add. The field order title, headings,
 * body is shared by all three and must change in all of them together.
 */
#include "site/search_index.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "site/search_terms.hpp"
#include "util/text.hpp"

namespace quillbook {
namespace embedded {
// A const at namespace scope has internal linkage by default; extern makes this name refer to the
// definition in another translation unit.
extern const std::string_view minisearch_js;
}  // namespace embedded
}  // namespace quillbook

namespace quillbook::site {

std::string_view SearchLibraryJs() { return embedded::minisearch_js; }

namespace {

// The longest 64-bit value has 20 digits, so the buffer suffices and the error code is not
// checked. Callers convert to std::uint64_t first, because another integer type could match this
// overload and the double one equally well.
void AppendNumber(std::string& out, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale.
void AppendNumber(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace

void AppendJsonString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      // NextCodePoint moves i past the sequence, so start to i spans its source bytes.
      const std::size_t start = i;
      const auto cp = text::NextCodePoint(text, i);
      // JSON allows these two line separators unescaped, but older JavaScript string literals do
      // not.
      if (cp == 0x2028 || cp == 0x2029) {
        out += cp == 0x2028 ? "\\u2028" : "\\u2029";
      } else if (cp == text::kReplacementCharacter) {
        // Written afresh instead of copied, so whatever source bytes decoded to this character,
        // the output holds its proper encoding.
        text::AppendCodePoint(out, text::kReplacementCharacter);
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

IndexBuilder::Prepared IndexBuilder::Prepare(std::string_view title, std::string_view link, const PageText& text) {
  Prepared page;
  page.title = ValidUtf8(title);
  page.link = ValidUtf8(link);
  page.excerpt = Excerpt(text.body);
  // Slots 0, 1 and 2 must match the fieldIds that Json writes for t, h and b.
  PrepareField(page.title, page.length[0], page.terms[0]);
  PrepareField(ValidUtf8(text.headings), page.length[1], page.terms[1]);
  PrepareField(ValidUtf8(text.body), page.length[2], page.terms[2]);
  return page;
}

void IndexBuilder::Add(Prepared page) {
  // Taken before the page is appended below, so the id equals the page's position in pages_. It
  // also serves as the number of earlier pages in the mean: lengths 4 and then 8 give (0 + 4) / 1
  // = 4 and (4 * 1 + 8) / 2 = 6.
  const auto id = static_cast<std::uint32_t>(pages_.size());
  for (std::size_t field = 0; field < kFields; ++field) {
    // A running mean, computed as the library computes it, so that a loaded
    // index scores exactly like one the library built itself.
    averageLength_[field] = (averageLength_[field] * id + static_cast<double>(page.length[field])) / (id + 1.0);
    for (auto& [term, count] : page.terms[field]) {
      // Pages arrive with rising ids, so each posting list stays sorted by page without a sort.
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
  // The library maps its internal ids to the caller's document ids; here both are the page's
  // position.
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
  // Pointers avoid copying the terms and their postings. Sorting by term makes the output
  // independent of the container's own order.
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
    // A term found twice in page 0's title and once in page 3's body gives
    // ["cat",{"0":{"0":2},"2":{"3":1}}].
    out += ",{";
    bool firstField = true;
    for (std::size_t f = 0; f < kFields; ++f) {
      const auto& postings = entry->second[f];
      if (postings.empty()) continue;
      // A flag is needed because empty fields are skipped: the first field written may have f = 1,
      // where a test on f would put a stray comma.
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
