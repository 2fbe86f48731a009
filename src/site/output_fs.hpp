// The one place that writes into the output tree: folders, files and links.
#pragma once

#include <sys/types.h>

#include <functional>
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

/// The system calls of the output tree that a test can make fail.
enum class Op {
  Open,     ///< creating or truncating a file (WriteFile)
  Write,    ///< writing a file's bytes after it was opened (WriteFile)
  Symlink,  ///< creating a link (Symlink); the path is the link's
};

/// Test-only seam: called before each of these calls with the call and its
/// path; a non-zero result is an errno value, and the call fails with it
/// instead of being made (a failed Write leaves the opened, empty file behind,
/// as a full disk does). Production code never installs one.
using FailureHook = std::function<int(Op op, const std::string& path)>;

/// Installs `hook` for every later call; an empty function removes it.
void SetFailureHook(FailureHook hook);

/// True while a hook is installed: writers that would bypass WriteFile (files
/// written ahead, named later) then use WriteFile, so that the hook sees every call.
bool FailureHookInstalled();

}  // namespace quillbook::output
