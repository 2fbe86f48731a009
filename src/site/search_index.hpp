// The site's search: the text of every page, gathered into an index that the
// browser's search library (MiniSearch) loads in parts, each fetched when a
// query needs it, without indexing anything itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "site/output_names.hpp"
#include "site/search_text.hpp"
#include "util/error.hpp"

namespace quillbook::site {

/// The search script as written to search.js: the library's browser build,
/// then the page's search over the index's parts.
std::string SearchScript();

/// Where the index is cut into parts (docs/search.md gives the reasons).
struct IndexCut {
  /// A word whose entry takes b bytes starts a part of postings with the
  /// chance bit_floor(b) / termPartBytes, drawn from the word's hash (so the
  /// same words start parts on every run): parts hold about twice this.
  std::size_t termPartBytes = 8 * 1024;
  std::size_t termPartMax = 64 * 1024;   ///< a part is closed before the next word would pass this
  std::size_t docsPerBlock = 1024;       ///< pages per block of field lengths
  std::size_t pageTextBytes = 8 * 1024;  ///< a page's text (and as much of its headings) kept for its result
};

/// The index of a site, filled page by page in the order the pages are to be
/// numbered. A page is prepared on any thread (its words split, folded and
/// counted) and added on the thread that owns the builder, which only merges.
class IndexBuilder {
 public:
  static constexpr std::size_t kFields = 3;  ///< title, headings, body

  /// One page ready to be added.
  struct Prepared {
    std::string record;                           ///< the page's file of kind kPages, without its number
    std::array<std::uint32_t, kFields> length{};  ///< distinct raw words, as the library counts them
    /// Per field, each folded word with its count, in no particular order.
    std::array<std::vector<std::pair<std::string, std::uint32_t>>, kFields> terms;
  };

  /// Receives one file of the index: its kind, its name (without ".json";
  /// empty for the head) and its bytes.
  using Sink = std::function<Status(SearchPart part, std::string_view name, std::string_view bytes)>;

  explicit IndexBuilder(IndexCut cut = {}) : cut_(cut) {}

  /// Prepares one page: its title, its site-absolute link and its text; the
  /// page's record keeps `cut.pageTextBytes` of the text. Depends on nothing
  /// but its arguments; safe on any thread.
  static Prepared Prepare(std::string_view title, std::string_view link, const PageText& text, IndexCut cut = {});

  /// Adds a prepared page as the next one.
  void Add(Prepared page);
  /// Prepares and adds one page.
  void Add(std::string_view title, std::string_view link, const PageText& text) {
    Add(Prepare(title, link, text, cut_));
  }

  /// Hands every file of the index to `sink`, the head last, and stops at
  /// the first failure. Words in byte order, so equal input gives equal bytes.
  Status Write(const Sink& sink) const;

  std::size_t pages() const { return pages_.size(); }

 private:
  struct Page {
    std::uint32_t chunk = 0;   ///< index into records_
    std::uint32_t offset = 0;  ///< of the record in its chunk
    std::uint32_t size = 0;    ///< of the record
    std::array<std::uint32_t, kFields> length{};
  };
  struct Posting {
    std::uint32_t page;
    std::uint32_t count;
  };
  using Postings = std::array<std::vector<Posting>, kFields>;
  using Term = std::pair<const std::string, Postings>;

  /// The terms in byte order.
  std::vector<const Term*> Sorted() const;
  /// The record of page `k`.
  std::string_view Record(std::size_t k) const;

  /// Bytes of one chunk of records; a longer record takes a chunk of its own.
  static constexpr std::size_t kRecordChunk = std::size_t{1} << 20;

  IndexCut cut_;
  std::vector<Page> pages_;
  /// Every page's record, copied into chunks made by the thread that adds:
  /// the records live to the end of the run, and held where the workers made
  /// them they would pin the memory of pages freed around them.
  std::vector<std::string> records_;
  std::unordered_map<std::string, Postings> terms_;
  std::array<double, kFields> averageLength_{};
};

}  // namespace quillbook::site
