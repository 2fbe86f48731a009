// The commits reachable from HEAD in the reader's visiting order.
#pragma once

#include <vector>

#include "source/commit_object.hpp"
#include "source/object_store.hpp"
#include "source/shallow.hpp"

namespace quillbook::git {

/// Lists every commit reachable from `head` depth-first in pre-order, first
/// parent first (a stack of pending parent lists, no recursion), and returns
/// them reversed: the last commit listed first, `head` last. The commits in
/// `shallow` are read without parents (their `parents` come back empty).
/// Errors (without the reader's prefix): "object not found" for a missing
/// commit, the decoding or reading failure's text otherwise.
Result<std::vector<Commit>> ListCommits(const ObjectStore& objects, const git_oid& head, const OidSet& shallow = {});

}  // namespace quillbook::git
