#include "source/commit_order.hpp"

#include <algorithm>
#include <unordered_set>

#include "source/object_id.hpp"

namespace quillbook::git {
namespace {

/// A commit's parents still to be listed.
struct PendingParents {
  git_oid child{};               ///< the commit that names them
  std::vector<git_oid> parents;  ///< those not yet listed when the list was made
  std::size_t next = 0;          ///< index of the next one to consider
};

Result<Commit> ReadCommit(const ObjectStore& objects, const git_oid& id) {
  auto raw = objects.Read(id);
  if (!raw) return Fail(raw.error());
  if (raw->type() != GIT_OBJECT_COMMIT) return Fail("object " + OidText(id) + " is not a commit");
  return ParseCommit(id, raw->data());
}

}  // namespace

Result<std::vector<Commit>> ListCommits(const ObjectStore& objects, const git_oid& head, const OidSet& shallow) {
  std::vector<Commit> listed;
  std::unordered_set<git_oid, OidHash, OidEqual> seen;
  std::vector<PendingParents> stack;

  // `child`: the commit naming `id` as a parent; null for HEAD's commit.
  auto list = [&](const git_oid& id, const git_oid* child) -> Status {
    auto commit = ReadCommit(objects, id);
    if (!commit) {
      if (objects.Exists(id)) return Fail(commit.error());
      return Fail(child ? MissingObject(objects, id, "", *child) : MissingObject(objects, id, "HEAD", id));
    }
    seen.insert(id);
    if (shallow.contains(id)) commit->parents.clear();  // the clone ends here
    if (!commit->parents.empty()) {
      PendingParents pending;
      pending.child = id;
      for (const git_oid& p : commit->parents) {
        if (!seen.contains(p)) pending.parents.push_back(p);
      }
      stack.push_back(std::move(pending));
    }
    listed.push_back(std::move(*commit));
    return {};
  };

  if (auto s = list(head, nullptr); !s) return Fail(s.error());
  while (!stack.empty()) {
    PendingParents& top = stack.back();
    if (top.next == top.parents.size()) {
      stack.pop_back();
      continue;
    }
    const git_oid next = top.parents[top.next++];
    if (seen.contains(next)) continue;
    const git_oid child = top.child;  // `top` may move when the stack grows
    if (auto s = list(next, &child); !s) return Fail(s.error());
  }
  std::reverse(listed.begin(), listed.end());
  return listed;
}

}  // namespace quillbook::git
