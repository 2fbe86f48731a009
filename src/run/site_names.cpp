#include "run/site_names.hpp"

#include <array>

namespace quillbook::run {
namespace {

// The hash forms of a version: object ids of the history reader (SHA-1 and
// SHA-256, in lower-case hex), and the fixed text the folder reader gives every
// file. The fixed text could be a content file's own name, so a copy with it
// counts only next to its latest link.
struct HashForm {
  std::size_t length;
  std::string_view fixed;  // empty: lower-case hex digits
  bool needs_link;
};
constexpr std::array kHashForms{
    HashForm{40, {}, false},
    HashForm{64, {}, false},
    HashForm{3, "abc", true},
};

// Regular files a run writes at the top of the output folder.
constexpr std::array<std::string_view, 4> kTopLevelFiles{
    "output.css",
    "index.html",
    "search-index.json",
    "search.js",
};

bool IsLowerHex(std::string_view s) {
  for (const char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::optional<SiteCopyName> ParseSiteCopy(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  // The extension is what follows the last "." (the copier splits there), so
  // the hash ends right before it, or at the end of a name without ".".
  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  for (const HashForm& form : kHashForms) {
    if (stem.size() < form.length + 1) continue;
    const std::string_view hash = stem.substr(stem.size() - form.length);
    if (stem[stem.size() - form.length - 1] != '_') continue;
    if (form.fixed.empty() ? !IsLowerHex(hash) : hash != form.fixed) continue;
    std::string link(stem.substr(0, stem.size() - form.length - 1));
    link += ext;
    if (link.empty()) continue;  // no content file has an empty name
    return SiteCopyName{hash, form.needs_link, std::move(link)};
  }
  return std::nullopt;
}

bool IsLatestLink(std::string_view name, std::string_view target) {
  if (!target.starts_with("./")) return false;
  const auto copy = ParseSiteCopy(target.substr(2));
  return copy && copy->link == name;
}

bool IsTopLevelFile(std::string_view name) {
  for (const std::string_view top : kTopLevelFiles) {
    if (name == top) return true;
  }
  return false;
}

}  // namespace quillbook::run
