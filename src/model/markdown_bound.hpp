// The most bytes one version of a Markdown file may have. A page is converted
// whole in memory, several times the file's size at its peak, so the bound is
// decided from the size before any byte is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillbook {

/// 64 MiB.
inline constexpr std::size_t kMaxMarkdownBytes = std::size_t{64} << 20;

/// The error text for the version `hash` (empty: the file's only one) of the
/// Markdown file `name` with `size` bytes: "<name> is <size> bytes, more than
/// the 64 MiB a Markdown version may have", the version after the name.
inline std::string MarkdownTooLarge(std::string_view name, std::string_view hash, std::size_t size) {
  std::string text(name);
  if (!hash.empty()) text += " (version " + std::string(hash) + ")";
  return text + " is " + std::to_string(size) + " bytes, more than the 64 MiB a Markdown version may have";
}

}  // namespace quillbook
