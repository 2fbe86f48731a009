// The newest changes of the wiki's pages: the commits that gave Markdown files
// a version, newest first, each with the pages it changed. Read by the
// "Letzte Änderungen" page and its feed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/file.hpp"

namespace quillbook::site {

/// How many commits the list holds at most, and how many pages per commit.
inline constexpr std::size_t kRecentCommits = 50;
inline constexpr std::size_t kRecentPagesPerCommit = 20;

/// One page a change gave a version.
struct ChangedPage {
  std::string path;  ///< the Markdown file's path, shortened
  std::string link;  ///< the link from the top to the version's page (VersionLinkFromTop)
};

/// One change (commit), copied out of the records (which the run frees while
/// it writes): its hash, message title, author and date as its first page's
/// version holds them, and the pages it changed in list order.
struct RecentChange {
  std::string hash;
  std::string title;   ///< MessageTitle of the message
  std::string author;  ///< the author's name, shortened; "(unbekannt)" when empty
  Timestamp date;
  std::vector<ChangedPage> pages;  ///< at most kRecentPagesPerCommit
  std::size_t morePages = 0;       ///< pages the change also gave a version, not listed
};

/// The newest `limit` changes among the versions of the Markdown files of
/// `files`, newest first (by date; equal dates by hash). Versions of one
/// change share its hash. Time grows with the versions times log of the
/// changes; the result holds at most `limit` x `pagesPerChange` pages.
std::vector<RecentChange> RecentChanges(const std::vector<File>& files, std::size_t limit = kRecentCommits,
                                        std::size_t pagesPerChange = kRecentPagesPerCommit);

/// The first line of a message, without surrounding blanks, cut to at most
/// `max` bytes on a character boundary (with "…" when cut); "(ohne
/// Beschreibung)" when empty.
std::string MessageTitle(std::string_view message, std::size_t max = 200);

/// `text` cut to at most `max` bytes on a character boundary, with "…" when cut.
std::string Shortened(std::string_view text, std::size_t max);

/// The link from the top of the output to the page of `file`'s `version`:
/// "./<folder>/N_H.html", encoded as the menu's links are.
std::string VersionLinkFromTop(const File& file, const Version& version);

}  // namespace quillbook::site
