#include "site/search_index.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_set>

#include "site/output_record.hpp"
#include "site/search_json.hpp"
#include "site/search_terms.hpp"
#include "util/text.hpp"

namespace quillbook {
namespace embedded {
extern const std::string_view minisearch_js;
extern const std::string_view search_client_js;
}  // namespace embedded
}  // namespace quillbook

namespace quillbook::site {

std::string SearchScript() {
  std::string script(embedded::minisearch_js);
  if (!script.ends_with('\n')) script += '\n';
  script += embedded::search_client_js;
  return script;
}

namespace {

// At most `limit` bytes of the valid UTF-8 `text`, never cutting a character.
std::string_view CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return text.substr(0, limit);
}

// The record a result is shown from: {"t": title, "l": link, "s": sections as
// [id, heading, text]}, with at most `limit` bytes of the sections' texts and
// as many of their headings, so that a match in any heading of a long page
// still finds its section.
std::string PageRecord(std::string_view title, std::string_view link, const PageText& text, std::size_t limit) {
  std::string out = "{\"t\":";
  AppendJsonString(title, out);
  out += ",\"l\":";
  AppendJsonString(link, out);
  out += ",\"s\":[";
  std::size_t textLeft = limit, headingsLeft = limit;
  for (std::size_t k = 0; k < text.sections.size() && (k == 0 || textLeft + headingsLeft > 0); ++k) {
    const Section& s = text.sections[k];
    const std::string_view heading = CutUtf8(s.heading, headingsLeft);
    headingsLeft -= heading.size();
    const std::string_view body = CutUtf8(s.text, textLeft);
    textLeft -= body.size();
    if (k > 0) out += ',';
    out += '[';
    AppendJsonString(s.id, out);
    out += ',';
    AppendJsonString(heading, out);
    out += ',';
    AppendJsonString(body, out);
    out += ']';
  }
  out += "]}";
  return out;
}

// The first character of `term` as a code point, which names its file of words.
std::uint32_t FirstLetter(std::string_view term) {
  std::size_t i = 0;
  const std::int32_t c = text::NextCodePoint(term, i);
  return c < 0 ? 0xFFFD : static_cast<std::uint32_t>(c);
}

// Whether a part of postings starts at `term`, whose entry takes `bytes`:
// with the chance bit_floor(bytes) / termPartBytes, drawn from the term's
// hash, so that the same words start parts whatever the other words do, and
// a word's entry moves a cut only when its size passes a power of two.
bool StartsPart(std::string_view term, std::size_t bytes, const IndexCut& cut) {
  const std::uint64_t rounded = std::bit_floor(std::uint64_t{bytes});
  if (rounded >= cut.termPartBytes) return true;
  const std::uint64_t draw = DigestOf(term).high >> 32;  // uniform in [0, 2^32)
  return draw * cut.termPartBytes < (rounded << 32);
}

// The name of the part whose first word is `term`: 16 hex digits of its
// hash, with "-2", "-3", ... after a name already `taken`.
std::string PartName(std::string_view term, std::unordered_set<std::string>& taken) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::uint64_t h = DigestOf(term).low;
  std::string name;
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(h >> shift) & 0xF];
  std::string unique = name;
  for (unsigned n = 2; !taken.insert(unique).second; ++n) unique = name + "-" + std::to_string(n);
  return unique;
}

}  // namespace

IndexBuilder::Prepared IndexBuilder::Prepare(std::string_view title, std::string_view link, const PageText& text,
                                             IndexCut cut) {
  Prepared page;
  const std::string validTitle = ValidUtf8(title);
  page.record = PageRecord(validTitle, ValidUtf8(link), text, cut.pageTextBytes);
  PrepareField(validTitle, page.length[0], page.terms[0]);
  PrepareField(text.Headings(), page.length[1], page.terms[1]);
  PrepareField(text.Body(), page.length[2], page.terms[2]);
  return page;
}

void IndexBuilder::Add(Prepared page) {
  const auto id = static_cast<std::uint32_t>(pages_.size());
  for (std::size_t field = 0; field < kFields; ++field) {
    // A running mean, computed as the library computes it, so that a loaded
    // index scores exactly like one the library built itself.
    averageLength_[field] = (averageLength_[field] * id + static_cast<double>(page.length[field])) / (id + 1.0);
    // A new word's text is copied, not moved: made on the thread that
    // prepared the page, it would stay there among that page's freed memory.
    for (const auto& [term, count] : page.terms[field]) {
      terms_.try_emplace(term).first->second[field].push_back({id, count});
    }
  }
  if (records_.empty() || records_.back().size() + page.record.size() > kRecordChunk) {
    records_.emplace_back().reserve(std::max(kRecordChunk, page.record.size()));
  }
  std::string& chunk = records_.back();
  pages_.push_back({static_cast<std::uint32_t>(records_.size() - 1), static_cast<std::uint32_t>(chunk.size()),
                    static_cast<std::uint32_t>(page.record.size()), page.length});
  chunk += page.record;
}

std::string_view IndexBuilder::Record(std::size_t k) const {
  const Page& p = pages_[k];
  return std::string_view(records_[p.chunk]).substr(p.offset, p.size);
}

std::vector<const IndexBuilder::Term*> IndexBuilder::Sorted() const {
  std::vector<const Term*> sorted;
  sorted.reserve(terms_.size());
  for (const auto& entry : terms_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  return sorted;
}

Status IndexBuilder::Write(const Sink& sink) const {
  const std::vector<const Term*> sorted = Sorted();

  // Postings: the library's index entries [term, {field: {page: count}}],
  // runs of consecutive words in parts of about termPartBytes. Where a part
  // starts is decided by each word alone (StartsPart), and a part is named
  // after its first word, so a changed page rewrites the parts that hold
  // its words and no others.
  std::vector<std::string> names;                    // of the parts, in order
  std::vector<std::uint32_t> partOf(sorted.size());  // index into names
  std::unordered_set<std::string> taken;
  std::string part, entry;
  auto closePart = [&]() -> Status {
    part += ']';
    if (auto ok = sink(SearchPart::kTerms, names.back(), part); !ok) return ok;
    part.clear();
    return {};
  };
  for (std::size_t t = 0; t < sorted.size(); ++t) {
    entry.clear();
    entry += '[';
    AppendJsonString(sorted[t]->first, entry);
    entry += ",{";
    bool firstField = true;
    for (std::size_t f = 0; f < kFields; ++f) {
      const auto& postings = sorted[t]->second[f];
      if (postings.empty()) continue;
      if (!firstField) entry += ',';
      firstField = false;
      entry += '"';
      AppendNumber(entry, std::uint64_t{f});
      entry += "\":{";
      for (std::size_t k = 0; k < postings.size(); ++k) {
        if (k > 0) entry += ',';
        entry += '"';
        AppendNumber(entry, std::uint64_t{postings[k].page});
        entry += "\":";
        AppendNumber(entry, std::uint64_t{postings[k].count});
      }
      entry += '}';
    }
    entry += "}]";
    if (!part.empty() &&
        (StartsPart(sorted[t]->first, entry.size(), cut_) || part.size() + entry.size() + 2 > cut_.termPartMax)) {
      if (auto ok = closePart(); !ok) return ok;
    }
    if (part.empty()) names.push_back(PartName(sorted[t]->first, taken));
    part += part.empty() ? '[' : ',';
    part += entry;
    partOf[t] = static_cast<std::uint32_t>(names.size() - 1);
  }
  if (!part.empty()) {
    if (auto ok = closePart(); !ok) return ok;
  }

  // Words: the words of one first letter in one file named after the letter,
  // each with the name of its part, as runs [part, word, ...]; so a query's
  // word finds all its neighbours in the file of its first letter.
  std::vector<std::uint32_t> letters;
  std::string words;
  for (std::size_t t = 0; t < sorted.size();) {
    const std::uint32_t letter = FirstLetter(sorted[t]->first);
    words = "[";
    std::int64_t lastPart = -1;  // of the run open at the end of `words`; -1: none
    for (; t < sorted.size() && FirstLetter(sorted[t]->first) == letter; ++t) {
      if (partOf[t] != lastPart) {
        if (lastPart >= 0) words += "],";
        words += '[';
        AppendJsonString(names[partOf[t]], words);
        lastPart = partOf[t];
      }
      words += ',';
      AppendJsonString(sorted[t]->first, words);
    }
    words += "]]";
    letters.push_back(letter);
    if (auto ok = sink(SearchPart::kWords, std::to_string(letter), words); !ok) return ok;
  }

  // Field lengths, in the library's form {page: [title, headings, body]}, by blocks of pages.
  const std::size_t n = pages_.size();
  const std::size_t perBlock = std::max<std::size_t>(cut_.docsPerBlock, 1);
  for (std::size_t start = 0; start < n; start += perBlock) {
    std::string block = "{";
    for (std::size_t k = start; k < std::min(n, start + perBlock); ++k) {
      if (k > start) block += ',';
      block += '"';
      AppendNumber(block, std::uint64_t{k});
      block += "\":[";
      for (std::size_t f = 0; f < kFields; ++f) {
        if (f > 0) block += ',';
        AppendNumber(block, std::uint64_t{pages_[k].length[f]});
      }
      block += ']';
    }
    block += '}';
    if (auto ok = sink(SearchPart::kDocs, std::to_string(start / perBlock), block); !ok) return ok;
  }

  for (std::size_t k = 0; k < n; ++k) {
    if (auto ok = sink(SearchPart::kPages, std::to_string(k), Record(k)); !ok) return ok;
  }

  // The head: the library's serialised form of the whole site without its
  // words and pages (the counts and mean lengths every score needs), the
  // letter of every file of words, and the pages per block.
  std::string head = "{\"library\":{\"documentCount\":";
  AppendNumber(head, std::uint64_t{n});
  head += ",\"nextId\":";
  AppendNumber(head, std::uint64_t{n});
  head += ",\"documentIds\":{},\"fieldIds\":{\"t\":0,\"h\":1,\"b\":2},\"fieldLength\":{},\"averageFieldLength\":[";
  for (std::size_t f = 0; f < kFields; ++f) {
    if (f > 0) head += ',';
    AppendNumber(head, averageLength_[f]);
  }
  head += "],\"storedFields\":{},\"dirtCount\":0,\"index\":[],\"serializationVersion\":2},\"words\":[";
  for (std::size_t k = 0; k < letters.size(); ++k) {
    if (k > 0) head += ',';
    AppendNumber(head, std::uint64_t{letters[k]});
  }
  head += "],\"docsPerBlock\":";
  AppendNumber(head, std::uint64_t{perBlock});
  head += '}';
  return sink(SearchPart::kHead, "", head);
}

}  // namespace quillbook::site
