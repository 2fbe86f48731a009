#include "source/git_reader.hpp"

#include "source/commit_order.hpp"
#include "source/history_walk.hpp"
#include "source/references.hpp"
#include "source/object_id.hpp"
#include "source/repository.hpp"
#include "source/shallow.hpp"

namespace quillbook {
namespace {

/// Bytes of pack files mapped at once while versions are loaded.
constexpr std::size_t kLoadMappedBytes = 64u << 20;

// The warning of a shallow history: the first commit visited at the clone's
// edge (the oldest the history reaches), and how many there are.
void WarnShallow(const std::vector<git::Commit>& commits, const git::OidSet& shallow, const WarningSink& warn) {
  const git::Commit* first = nullptr;
  std::size_t edges = 0;
  for (const git::Commit& c : commits) {
    if (!shallow.contains(c.id)) continue;
    if (!first) first = &c;
    ++edges;
  }
  if (!first || !warn) return;
  Note note{"The history is shallow: commits older than this one are not in the repository and have no versions",
            {{"commit", git::OidText(first->id)}}};
  if (edges > 1) note.fields.emplace_back("edges", std::to_string(edges));
  note.fields.emplace_back("fix", "git fetch --unshallow");
  warn(note);
}

}  // namespace

Result<std::vector<File>> ListFilesFromGitRepro(std::string_view path, const WarningSink& warn) {
  auto prefixed = [](const Error& cause) { return Fail(Error::Wrap(ErrCantReadGitRepro, cause)); };
  auto repo = git::OpenRepository(path);
  if (!repo) return prefixed(repo.error());
  auto head = git::ResolveHead(repo->dataDir, repo->commonDir);
  if (!head) return prefixed(head.error());
  auto shallow = git::ReadShallow(repo->commonDir);
  if (!shallow) return prefixed(shallow.error());
  auto commits = git::ListCommits(*repo->objects, *head, *shallow);
  if (!commits) return prefixed(commits.error());
  WarnShallow(*commits, *shallow, warn);
  auto files = git::CollectVersions(repo->objects, *commits, warn);
  // From here on the versions' blobs are read one by one, on demand: they
  // need far fewer mapped pack windows than the walk over every tree.
  repo->objects->RestartMapping(kLoadMappedBytes);
  return files;
}

}  // namespace quillbook
