/*
 * Counts the pages of a run and words a warning once the menu's copies pass the limit.
 */
#include "run/menu_weight.hpp"

#include <cstdio>

namespace quillbook::run {

std::uint64_t PageCount(const std::vector<File>& files) {
  std::uint64_t pages = 0;
  for (const File& file : files) {
    if (file.IsMarkdown()) pages += file.Versions.size();
  }
  return pages;
}

std::optional<std::string> MenuCopiesWarning(std::uint64_t menuBytes, std::uint64_t pages) {
  // A menu of 300,000 bytes gives a quotient of 3333: 3333 pages stay silent, 3334 (1,000,200,000
  // bytes) warn with "1.0 GB".
  constexpr std::uint64_t kLimit = 1'000'000'000;
  // Compared without the product, which could overflow.
  if (menuBytes == 0 || pages <= kLimit / menuBytes) return std::nullopt;
  const double gigabytes = static_cast<double>(menuBytes) * static_cast<double>(pages) / 1e9;
  char figure[64];
  std::snprintf(figure, sizeof figure, "%.1f GB", gigabytes);
  return "The menu (" + std::to_string(menuBytes) + " bytes) is copied into each of " + std::to_string(pages) +
         " pages, " + figure + " in all; --compact writes it once";
}

}  // namespace quillbook::run
