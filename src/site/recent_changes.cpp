/*
 * Groups the versions of Markdown files by hash into the newest changes, with the shortened texts
 * and links to show for them. The files are walked twice: first to pick one version per hash, from
 * which the newest are sorted out, then to attach pages to the changes kept. Between the walks,
 * maps and pointers refer into `files`, while the result owns its strings.
 */
#include "site/recent_changes.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "site/output_names.hpp"
#include "util/text.hpp"

namespace quillbook::site {
namespace {

constexpr std::size_t kAuthorBytes = 100;
constexpr std::size_t kPathBytes = 200;

// Newer first; equal instants by hash, so the order never depends on the list's.
bool Newer(const Version* a, const Version* b) {
  // The dates are compared with a and b swapped, so they descend, while the hashes ascend.
  return std::tie(b->Date.seconds, b->Date.nanos, a->Hash) < std::tie(a->Date.seconds, a->Date.nanos, b->Hash);
}

// The length of the longest prefix of `text` of at most `max` bytes that
// does not end inside a UTF-8 sequence.
std::size_t CharBoundary(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text.size();
  // text[max] exists, as the text is longer. On a continuation byte the cut moves back to the lead
  // byte: "aä" (3 bytes) with max 2 gives 1.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

std::string Shortened(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  std::string out(text.substr(0, CharBoundary(text, max)));
  // Comes on top of `max`, so a cut text can exceed it by the mark's bytes.
  out += "…";
  return out;
}

std::string MessageTitle(std::string_view message, std::size_t max) {
  const std::string_view line = text::TrimSpace(message.substr(0, message.find('\n')));
  if (line.empty()) return "(ohne Beschreibung)";
  return Shortened(line, max);
}

std::string VersionLinkFromTop(const File& file, const Version& version) {
  // MenuLink is "/<folder>/N.html"; its folder part with the version's name.
  const std::string menu = MenuLink(file);
  const std::string own = VersionLink(file, version);  // "./N_H.html"
  // Example: "/a/3.html" and "./3_H.html" join to "/a/3_H.html".
  return LinkFromTop(menu.substr(0, menu.rfind('/')) + own.substr(1));
}

std::vector<RecentChange> RecentChanges(const std::vector<File>& files, std::size_t limit, std::size_t pagesPerChange) {
  // One entry per change: its first version in list order.
  std::unordered_map<std::string_view, const Version*> first;
  for (const File& file : files) {
    if (!file.IsMarkdown()) continue;
    for (const Version& v : file.Versions) first.try_emplace(v.Hash, &v);
  }
  std::vector<const Version*> newest;
  newest.reserve(first.size());
  for (const auto& [hash, v] : first) newest.push_back(v);
  const std::size_t kept = std::min(limit, newest.size());
  // The map yields its entries in no fixed order, but their hashes differ, so Newer leaves no ties
  // and the outcome is repeatable.
  std::partial_sort(newest.begin(), newest.begin() + static_cast<std::ptrdiff_t>(kept), newest.end(), Newer);
  newest.resize(kept);

  std::vector<RecentChange> changes;
  changes.reserve(kept);
  std::unordered_map<std::string_view, std::size_t> at;
  for (const Version* v : newest) {
    at.emplace(v->Hash, changes.size());
    RecentChange change;
    change.hash = v->Hash;
    change.title = MessageTitle(v->Message);
    change.author = v->Author.Name.empty() ? "(unbekannt)" : Shortened(v->Author.Name, kAuthorBytes);
    change.date = v->Date;
    changes.push_back(std::move(change));
  }
  for (const File& file : files) {
    if (!file.IsMarkdown()) continue;
    for (const Version& v : file.Versions) {
      const auto it = at.find(v.Hash);
      if (it == at.end()) continue;
      RecentChange& change = changes[it->second];
      // With 23 pages and a limit of 20, morePages ends at 3.
      if (change.pages.size() < pagesPerChange) {
        change.pages.push_back(ChangedPage{Shortened(file.Name, kPathBytes), VersionLinkFromTop(file, v)});
      } else {
        ++change.morePages;
      }
    }
  }
  return changes;
}

}  // namespace quillbook::site
