#include "run/out_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "log/logger.hpp"
#include "run/file_identity.hpp"
#include "run/guarded_folders.hpp"
#include "run/refusal.hpp"
#include "run/site_walk.hpp"

namespace quillbook::run {
namespace {

// The last element of `path` without trailing slashes.
std::string BaseText(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the checks found out about `out`.
struct Plan {
  bool exists = false;  // anything answers at `out`
  bool dot = false;     // a path ending in ".": written into, never emptied
  Fd fd;                // the output folder, open for reading (when it is to be emptied)
  struct stat st {};    // its status
};

Result<Plan> Examine(const std::string& path, const std::string& out) {
  Plan plan;
  struct stat lst {};
  if (::lstat(out.c_str(), &lst) != 0) {
    if (errno != ENOENT) return Fail(PathError("stat", out, errno));
    auto guarded = GuardedFolders(path);
    if (!guarded) return Refuse(out, guarded.error().text());
    if (auto ok = CheckMissing(*guarded, out); !ok) return Fail(ok.error());
    return plan;
  }
  plan.exists = true;
  plan.dot = EndsWithDot(out);

  // What `out` leads to: a folder is opened once, and everything below is
  // judged through that descriptor.
  Fd fd(::open(out.c_str(), O_PATH | O_CLOEXEC));
  if (!fd) {
    if (S_ISLNK(lst.st_mode)) return Refuse(out, "it is a symbolic link" + std::string(kAdvice));
    return Fail(PathError("open", out, errno));
  }
  if (::fstat(fd.get(), &plan.st) != 0) return Fail(PathError("stat", out, errno));
  auto root = RootId();
  if (!root) return Refuse(out, root.error().text());
  if (IdOf(plan.st) == *root) return Refuse(out, "it is the filesystem root");

  auto guarded = GuardedFolders(path);
  if (!guarded) return Refuse(out, guarded.error().text());
  std::vector<FileId> chain{IdOf(plan.st)};
  if (S_ISDIR(plan.st.st_mode)) {
    auto up = Ancestry(fd.get());
    if (!up) return Refuse(out, up.error().text());
    chain = std::move(*up);
  }
  if (auto why = Conflict(*guarded, IdOf(plan.st), chain, plan.dot)) return Refuse(out, *why);
  if (S_ISLNK(lst.st_mode)) return Refuse(out, "it is a symbolic link" + std::string(kAdvice));
  if (!S_ISDIR(plan.st.st_mode)) return Refuse(out, "it is not a folder" + std::string(kAdvice));
  if (plan.dot) return plan;

  plan.fd = Fd(::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!plan.fd) return Fail(PathError("open", out, errno));
  auto id = IdOfFd(plan.fd.get());
  if (!id) return Fail(id.error());
  if (*id != IdOf(plan.st)) return Refuse(out, "it changed while it was checked");

  std::string inside;
  for (const Guarded& g : *guarded) {
    if (!g.git && !g.missing && Contains(chain, g.id)) {
      inside = "it lies inside " + g.what;
      break;
    }
  }
  if (auto ok = Walk(plan.fd.get(), out, false, inside); !ok) {
    if (ok.error().text().starts_with("refusing to remove ")) return Fail(ok.error());
    return Refuse(out, ok.error().text());
  }
  return plan;
}

// Removes the emptied output folder itself when `out` names it directly
// (not through a link with a trailing slash, not as "..").
Status RemoveItself(const std::string& out, const struct stat& st) {
  const std::string parent = ParentText(out);
  const std::string base = BaseText(out);
  if (parent.empty() || base.empty() || base == "." || base == "..") return {};
  Fd at(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat named {};
  if (!at || ::fstatat(at.get(), base.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(named) != IdOf(st)) {
    return {};  // reached through a link: the link's target stays, emptied
  }
  if (::unlinkat(at.get(), base.c_str(), AT_REMOVEDIR) == 0) return {};
  // An empty folder of one's own (a mount point, or in a folder one may not
  // change) is as good as a new one; someone else's is not.
  if (st.st_uid == ::geteuid()) return {};
  return Fail(PathError("remove", out, errno));
}

}  // namespace

Status CheckPaths(const std::string& path, const std::string& out) {
  if (path.empty()) return Fail("refusing to remove: empty --path value");
  if (out.empty()) return Fail("refusing to remove: empty --out value (pages would go to /)");
  return {};
}

bool EndsWithDot(const std::string& out) { return out == "." || (out.size() >= 2 && out.ends_with("/.")); }

Status CheckRemovable(const std::string& path, const std::string& out) {
  auto plan = Examine(path, out);
  if (!plan) return Fail(plan.error());
  return {};
}

Status ResetOutFolder(const std::string& path, const std::string& out) {
  auto plan = Examine(path, out);
  if (!plan) return Fail(plan.error());
  if (!plan->exists) return {};
  log::Warn("Remove out folder");
  if (plan->dot) return {};
  if (auto ok = Walk(plan->fd.get(), out, true, {}); !ok) return ok;
  return RemoveItself(out, plan->st);
}

}  // namespace quillbook::run
