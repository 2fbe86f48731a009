// Entries named ".git" in any case: a repository's data folder, which git
// itself refuses as a tree entry. Both readers pass them over, so that no
// output folder ever holds a ".git" that names a repository.
#pragma once

#include <string_view>

namespace quillbook {

/// The warning given for such an entry (field "file": its path).
inline constexpr std::string_view kSkipGitEntry = "Skip entry named .git";

/// True for ".git" in any case of its letters.
inline bool IsGitName(std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return name.size() == 4 && name[0] == '.' && lower(name[1]) == 'g' && lower(name[2]) == 'i' && lower(name[3]) == 't';
}

}  // namespace quillbook
