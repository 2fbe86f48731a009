// The "Letzte Änderungen" page and its Atom feed, both at the top of the
// output: the newest changes with the pages each changed, every page linking
// the version the change made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "site/recent_changes.hpp"

namespace quillbook::site {

/// What the page and the feed show.
struct RecentView {
  std::vector<RecentChange> changes;  ///< newest first
  bool history = true;                ///< false: the content was read without its history (--no-git)
  std::string start;                  ///< the link from the top to the first page of the menu; empty: none
  std::string feedId;                 ///< the feed's id, an IRI that stays the same for the wiki
  Timestamp updated;                  ///< when the feed last changed
};

/// The view of `files`, taken before the run writes (and frees) them: their newest changes (none without `history`),
/// the feed's id from the oldest change of a Markdown file, its date from the newest change (without one, the newest
/// version of any file).
RecentView ViewOf(const std::vector<File>& files, bool history, std::string start);

/// The page's HTML.
std::string RecentChangesPage(const RecentView& view);

/// The Atom feed: one entry per change.
std::string RecentChangesFeed(const RecentView& view);

}  // namespace quillbook::site
