#include "run/guarded_folders.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "run/refusal.hpp"
#include "source/object_store.hpp"
#include "source/repository.hpp"

namespace quillbook::run {
namespace {

Status AddFolder(std::vector<Guarded>& guarded, const std::string& text, std::string what, bool git) {
  auto fd = OpenFolderPath(text);
  if (!fd) return {};  // nothing there: nothing to guard
  auto chain = Ancestry(fd->get());
  if (!chain) return Fail(chain.error());
  guarded.push_back(Guarded{std::move(what), chain->front(), std::move(*chain), git, false});
  return {};
}

// The git folders of the content folder spelled `text`, named by the history
// reader's own rule: its ".git" folder, or the folder a ".git" file names, and
// the common folder that "commondir" names (also in the content folder itself,
// when it is a git folder). A ".git" file the reader cannot read names nothing
// it would use, so there is nothing more to guard then.
Status AddGitFolders(std::vector<Guarded>& guarded, const std::string& text, const std::string& path) {
  auto dirs = git::FindDataFolders(text);
  if (!dirs) return {};
  std::vector<std::pair<std::string, std::string>> folders;  // the folder, and what it is
  if (dirs->dataDir != text) folders.emplace_back(dirs->dataDir, "git folder");
  if (dirs->commonDir != dirs->dataDir) folders.emplace_back(dirs->commonDir, "git folder");
  // Object stores named by alternates hold objects of this history too.
  if (auto stores = git::ObjectFolders(dirs->commonDir + "/objects"); stores && stores->size() > 1) {
    for (auto it = stores->begin() + 1; it != stores->end(); ++it) folders.emplace_back(*it, "object store");
  }
  for (const auto& [folder, kind] : folders) {
    if (auto ok = AddFolder(guarded, folder, "the " + kind + " " + folder + " of the content folder " + path, true);
        !ok) {
      return ok;
    }
  }
  return {};
}

}  // namespace

std::string ParentText(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/" || path == ".") return {};
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Result<std::vector<Guarded>> GuardedFolders(const ContentFolder& content) {
  const std::string& path = content.typed;
  std::vector<std::string> texts{path};
  if (content.expanded && *content.expanded != path) texts.push_back(*content.expanded);
  std::vector<Guarded> guarded;
  for (const std::string& text : texts) {
    Fd fd(::open(text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const int err = errno;
    if (fd) {
      auto chain = Ancestry(fd.get());
      if (!chain) return Fail(chain.error());
      guarded.push_back(Guarded{"the content folder " + path, chain->front(), std::move(*chain), false, false});
      if (auto ok = AddGitFolders(guarded, text, path); !ok) return Fail(ok.error());
      continue;
    }
    if (err != ENOENT && err != ENOTDIR) return Fail(PathError("open", text, err));
    // The run makes a missing content folder: guard the nearest folder above
    // it that is there, which will hold it.
    for (std::string up = ParentText(text); !up.empty(); up = ParentText(up)) {
      auto at = OpenFolderPath(up);
      if (!at) continue;
      auto chain = Ancestry(at->get());
      if (!chain) return Fail(chain.error());
      guarded.push_back(Guarded{"the content folder " + path, chain->front(), std::move(*chain), false, true});
      break;
    }
  }
  return guarded;
}

Result<FileId> RootId() {
  auto fd = OpenFolderPath("/");
  if (!fd) return Fail(fd.error());
  return IdOfFd(fd->get());
}

std::optional<std::string> Conflict(const std::vector<Guarded>& guarded, const FileId& id,
                                    const std::vector<FileId>& chain, bool dot) {
  for (const Guarded& g : guarded) {
    if (g.missing) {
      if (!dot && Contains(g.chain, id)) return "it holds " + g.what;
      continue;
    }
    if (g.id == id) return "it is " + g.what;
    if (!dot && Contains(g.chain, id)) return "it holds " + g.what;
    if (g.git && Contains(chain, g.id)) return "it lies inside " + g.what;
  }
  return std::nullopt;
}

Status CheckMissing(const std::vector<Guarded>& guarded, const std::string& out) {
  for (std::string up = ParentText(out); !up.empty(); up = ParentText(up)) {
    auto at = OpenFolderPath(up);
    if (!at) continue;
    auto chain = Ancestry(at->get());
    if (!chain) return Refuse(out, chain.error().text());
    for (const Guarded& g : guarded) {
      if (g.git && !g.missing && Contains(*chain, g.id)) return Refuse(out, "it lies inside " + g.what);
    }
    return {};
  }
  return {};
}

}  // namespace quillbook::run
