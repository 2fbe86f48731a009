/*
 * Tries a single mkdir first and walks the path from its top only when that reports a missing
 * parent.
 */
#include "run/make_dirs.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace quillbook::run {

int MakeDirs(const std::string& path) {
  if (path.empty()) return ENOENT;
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return 0;
  if (errno != ENOENT) return errno;
  // Create the parents first, then this folder; iterative, shortest first.
  std::string parent = path;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  // Starting at 1 passes over a leading slash, whose prefix would be empty.
  for (std::size_t at = parent.find('/', 1); at != std::string::npos; at = parent.find('/', at + 1)) {
    // In "a//b" the slash at 2 would only repeat "a".
    if (parent[at - 1] == '/') continue;
    const std::string prefix = parent.substr(0, at);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace quillbook::run
