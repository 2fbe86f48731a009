// The site's search: the text of every page, gathered into one index file that
// the browser's search library (MiniSearch) loads as it is, without indexing
// anything itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "site/search_text.hpp"

namespace quillbook::site {

/// The browser build of the search library, compiled in.
std::string_view SearchLibraryJs();

/// Writes `text` as a JSON string, quotes included: quote, backslash, control
/// characters, U+2028 and U+2029 escaped; invalid UTF-8 as U+FFFD.
void AppendJsonString(std::string_view text, std::string& out);

/// The index of a site, filled page by page in the order the pages are to be
/// numbered. A page is prepared on any thread (its words split, folded and
/// counted) and added on the thread that owns the builder, which only merges.
class IndexBuilder {
 public:
  static constexpr std::size_t kFields = 3;  ///< title, headings, body

  /// One page ready to be added.
  struct Prepared {
    std::string title, link, excerpt;             ///< the stored fields, valid UTF-8
    std::array<std::uint32_t, kFields> length{};  ///< distinct raw words, as the library counts them
    /// Per field, each folded word with its count, in no particular order.
    std::array<std::vector<std::pair<std::string, std::uint32_t>>, kFields> terms;
  };

  /// Prepares one page: its title, its site-absolute link and its text.
  /// Depends on nothing but its arguments; safe on any thread.
  static Prepared Prepare(std::string_view title, std::string_view link, const PageText& text);

  /// Adds a prepared page as the next one.
  void Add(Prepared page);
  /// Prepares and adds one page.
  void Add(std::string_view title, std::string_view link, const PageText& text) { Add(Prepare(title, link, text)); }

  /// The index in the library's serialised form (loadJSON): fields "t"
  /// (title), "h" (headings), "b" (body); stored "t", "l" (link), "x"
  /// (excerpt). Terms in byte order, so equal input gives equal bytes.
  std::string Json() const;

  std::size_t pages() const { return pages_.size(); }

 private:
  struct Page {
    std::string title, link, excerpt;
    std::array<std::uint32_t, kFields> length{};
  };
  struct Posting {
    std::uint32_t page;
    std::uint32_t count;
  };
  using Postings = std::array<std::vector<Posting>, kFields>;

  std::vector<Page> pages_;
  std::unordered_map<std::string, Postings> terms_;
  std::array<double, kFields> averageLength_{};
};

}  // namespace quillbook::site
