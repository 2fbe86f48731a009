/*
 * Turns a repository folder into file records by opening it, resolving HEAD, listing commits from
 * there and collecting versions, stopping at the first failure.
 */
#include "source/git_reader.hpp"

#include "source/commit_order.hpp"
#include "source/history_walk.hpp"
#include "source/references.hpp"
#include "source/repository.hpp"

namespace quillbook {

Result<std::vector<File>> ListFilesFromGitRepro(std::string_view path) {
  auto prefixed = [](const Error& cause) { return Fail(Error::Wrap(ErrCantReadGitRepro, cause)); };
  auto repo = git::OpenRepository(path);
  if (!repo) return prefixed(repo.error());
  auto head = git::ResolveHead(repo->dataDir, repo->commonDir);
  if (!head) return prefixed(head.error());
  auto commits = git::ListCommits(*repo->objects, *head);
  if (!commits) return prefixed(commits.error());
  // The order of the commits matters: the last one's tree decides which files count as deleted.
  return git::CollectVersions(repo->objects, *commits);
}

}  // namespace quillbook
