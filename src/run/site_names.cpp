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

namespace {

// `name` without a trailing "-K" (K a number without a leading zero, at least 2).
std::string_view WithoutAttempt(std::string_view name) {
  const auto dash = name.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return name;
  const std::string_view digits = name.substr(dash + 1);
  if (digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string_view::npos) return name;
  if (digits == "1") return name;
  return name.substr(0, dash);
}

}  // namespace

std::optional<std::string> MenuPartner(std::string_view name) {
  for (const auto& [own, other] : {std::pair{".js", ".html"}, std::pair{".html", ".js"}}) {
    if (!name.ends_with(own)) continue;
    const std::string_view stem = name.substr(0, name.size() - std::string_view(own).size());
    if (WithoutAttempt(stem) != "menu") return std::nullopt;
    return std::string(stem) + other;
  }
  return std::nullopt;
}

std::optional<std::string> HistoryOwner(std::string_view name) {
  constexpr std::string_view kSuffix = "_history";
  if (!name.ends_with(".html")) return std::nullopt;
  const std::string_view stem = WithoutAttempt(name.substr(0, name.size() - 5));
  if (!stem.ends_with(kSuffix) || stem.size() == kSuffix.size()) return std::nullopt;
  return std::string(stem.substr(0, stem.size() - kSuffix.size())) + ".html";
}

bool IsTopLevelFile(std::string_view name) {
  for (const std::string_view top : kTopLevelFiles) {
    if (name == top) return true;
  }
  return false;
}

}  // namespace quillbook::run
