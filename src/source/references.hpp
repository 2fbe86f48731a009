// Reading HEAD and the references it names from a data folder, without libgit2.
#pragma once

#include <git2/oid.h>

#include <string>

#include "util/error.hpp"

namespace quillbook::git {

/// Most symbolic steps followed from HEAD before resolution gives up.
inline constexpr int kMaxSymbolicSteps = 1024;

/// True when the data folder holds a HEAD reference (as a file or packed).
/// `commonDir` is the folder a worktree shares with its main repository
/// (empty: the data folder itself).
Result<bool> HasHead(const std::string& dataDir, const std::string& commonDir = {});

/// Follows HEAD through symbolic references to a commit id: HEAD from the data
/// folder, shared references from `commonDir` (empty: the data folder). Each
/// file is read only when it is a regular file of bounded size. Errors
/// (without the reader's prefix): "reference not found", "max. recursion
/// level reached", or the text of a file-system failure.
Result<git_oid> ResolveHead(const std::string& dataDir, const std::string& commonDir = {});

}  // namespace quillbook::git
