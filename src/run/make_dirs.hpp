// Folders the run makes outside the output tree by their path: the content
// folder, and the output folder itself with its parents.
#pragma once

#include <string>

namespace quillbook::run {

/// Creates `path` and its missing parents with mode 0755 (before the umask).
/// Returns 0 when the folder exists afterwards, else the errno of the first
/// creation that failed (the real cause, not a later "no such file").
int MakeDirs(const std::string& path);

}  // namespace quillbook::run
