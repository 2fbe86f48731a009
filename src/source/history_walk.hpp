// Building the File records from the commits in visiting order.
#pragma once

#include <memory>
#include <vector>

#include "model/file.hpp"
#include "source/commit_object.hpp"
#include "source/object_store.hpp"
#include "source/warning_sink.hpp"

namespace quillbook::git {

/// Folders nested deeper than this below the root tree end the walk.
inline constexpr int kMaxTreeDepth = 1024;

/// Visits `commits` in order and gives a path a version of a commit when the
/// commit changed it: when its blob id differs from the one at the same path
/// in the commit's first parent, or, for a path absent there (new, added
/// again, or a commit without parents), from the one last recorded for it (a
/// path without a version counts as the empty blob). Marks paths missing from
/// the last commit's tree as deleted, each with the date of the commit that
/// removed it against its first parent (the last such commit, unless a later
/// one added or changed the path again; none when no commit did, for example
/// when a merge dropped it); returns the records sorted by Name. A
/// sub-tree whose id equals the one at the same path in the first parent
/// cannot hold a change and is not read. Errors: "object not found" (a tree or a blob is missing or
/// unreadable), "maximum tree depth exceeded".
Result<std::vector<File>> CollectVersions(const std::shared_ptr<const ObjectStore>& objects,
                                          const std::vector<Commit>& commits, const WarningSink& warn = {});

}  // namespace quillbook::git
