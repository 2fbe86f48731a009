#include "site/search_index.hpp"

#include <algorithm>
#include <cstdint>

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

std::int32_t FirstCodePoint(std::string_view term) {
  std::size_t i = 0;
  return text::NextCodePoint(term, i);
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
    for (auto& [term, count] : page.terms[field]) {
      terms_.try_emplace(std::move(term)).first->second[field].push_back({id, count});
    }
  }
  pages_.push_back({std::move(page.record), page.length});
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
  // consecutive words packed into parts of about termPartBytes.
  std::vector<std::uint32_t> partOf(sorted.size());
  std::string part, entry;
  std::uint32_t parts = 0;
  auto closePart = [&]() -> Status {
    part += ']';
    if (auto ok = sink(SearchPart::kTerms, parts, part); !ok) return ok;
    ++parts;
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
    if (!part.empty() && part.size() + entry.size() + 2 > cut_.termPartBytes) {
      if (auto ok = closePart(); !ok) return ok;
    }
    part += part.empty() ? '[' : ',';
    part += entry;
    partOf[t] = parts;
  }
  if (!part.empty()) {
    if (auto ok = closePart(); !ok) return ok;
  }

  // Words: every word with the number of its part, as runs [part, word, ...];
  // the words of one first letter stay in one file, so that a query's word
  // finds all its neighbours in the file of its first letter.
  std::vector<std::int32_t> wordStarts;
  std::string words, group;
  std::int64_t lastPart = -1;  // of the run open at the end of `words`; -1: none
  auto closeWords = [&]() -> Status {
    words += "]]";
    if (auto ok = sink(SearchPart::kWords, wordStarts.size() - 1, words); !ok) return ok;
    words.clear();
    lastPart = -1;
    return {};
  };
  for (std::size_t t = 0; t < sorted.size();) {
    const std::int32_t letter = FirstCodePoint(sorted[t]->first);
    std::size_t end = t, bytes = 0;
    for (; end < sorted.size() && FirstCodePoint(sorted[end]->first) == letter; ++end) {
      bytes += sorted[end]->first.size() + 3;
    }
    if (!words.empty() && words.size() + bytes > cut_.wordPartBytes) {
      if (auto ok = closeWords(); !ok) return ok;
    }
    if (words.empty()) wordStarts.push_back(letter);
    for (; t < end; ++t) {
      if (partOf[t] != lastPart) {
        words += words.empty() ? "[[" : "],[";
        AppendNumber(words, std::uint64_t{partOf[t]});
        lastPart = partOf[t];
      }
      words += ',';
      AppendJsonString(sorted[t]->first, words);
    }
  }
  if (!words.empty()) {
    if (auto ok = closeWords(); !ok) return ok;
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
    if (auto ok = sink(SearchPart::kDocs, start / perBlock, block); !ok) return ok;
  }

  for (std::size_t k = 0; k < n; ++k) {
    if (auto ok = sink(SearchPart::kPages, k, pages_[k].record); !ok) return ok;
  }

  // The head: the library's serialised form of the whole site without its
  // words and pages (the counts and mean lengths every score needs), the
  // first letter of every file of words, and the pages per block.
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
  for (std::size_t k = 0; k < wordStarts.size(); ++k) {
    if (k > 0) head += ',';
    AppendNumber(head, static_cast<std::uint64_t>(wordStarts[k]));
  }
  head += "],\"docsPerBlock\":";
  AppendNumber(head, std::uint64_t{perBlock});
  head += '}';
  return sink(SearchPart::kHead, 0, head);
}

}  // namespace quillbook::site
