// The one place that writes into the output tree: folders, files and links.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quillbook::output {

/// Creates `path` and its missing parents with mode 0755 (before the umask).
/// Failures are ignored: they surface at the next write into the folder.
void MakeDirs(const std::string& path);

/// Creates or truncates `path` with `mode` (before the umask) and writes all
/// of `bytes` with one write call where the system allows. Errors read
/// "open <path>: <reason>" or "write <path>: <reason>".
Status WriteFile(const std::string& path, std::string_view bytes, mode_t mode);

/// Creates the symbolic link `link` pointing at `target`, repeating an
/// interrupted call. Errors read "symlink <target> <link>: <reason>".
Status Symlink(const std::string& target, const std::string& link);

}  // namespace quillbook::output
