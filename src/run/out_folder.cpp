/*
 * Decides whether a run may use the output folder, and leaves it open and locked for the writes.
 * An existing path is judged through a probe descriptor against the root and the guarded folders,
 * then opened again and compared by identity, so that the folder locked is the one judged. A
 * missing path yields an OutFolder without a descriptor, which MakeOutFolder fills. Both routes
 * end in TakeOver.
 */
#include "run/out_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "log/logger.hpp"
#include "run/guarded_folders.hpp"
#include "run/make_dirs.hpp"
#include "run/refusal.hpp"

namespace quillbook::run {
namespace {

// The last element of `path` without trailing slashes.
std::string BaseText(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "a/out//" gives "out"; "/" gives an empty text.
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first entry of the folder open at `fd` by byte order; nothing when it is empty.
Result<std::optional<std::string>> FirstEntry(int fd, const std::string& out) {
  // A descriptor of its own, since closedir closes the one it was given, while `fd` has to stay
  // open and keep its lock.
  const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
  if (dir == nullptr) {
    const int err = errno;
    // fdopendir takes the descriptor over only when it succeeds.
    if (own >= 0) ::close(own);
    return Fail(PathError("open", out, err));
  }
  std::optional<std::string> first;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) break;
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    if (!first || name < *first) first = std::string(name);
  }
  // Saved first, as closedir may change errno.
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return Fail(PathError("readdirent", out, err));
  return first;
}

// Opens the folder `out` for the run: without following a link at its last
// element, unless the path asks for what a link leads to with a trailing "/"
// (and "." or ".." name no link).
Fd OpenForRun(const std::string& out) {
  const std::string base = BaseText(out);
  const std::string parent = ParentText(out);
  if (base == "." || base == ".." || parent.empty() || out.ends_with('/')) {
    return Fd(::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  // O_NOFOLLOW covers the last element only, so links among the parents are still followed.
  Fd at(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!at) return Fd();
  return Fd(::openat(at.get(), base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The checks on a folder open at `fd` whose identity the guards passed: its
// owner, the lock, and what it holds. `inside` names a guarded folder that
// holds it, for the message.
Status TakeOver(OutFolder& folder, const std::string& out, bool dot, const std::string& inside) {
  struct stat st {};
  if (::fstat(folder.fd.get(), &st) != 0) return Fail(PathError("stat", out, errno));
  if (st.st_uid != ::geteuid()) return Refuse(out, "it belongs to another user" + std::string(kAdvice));
  // Locked before the record is read, so that a run still writing it is not read halfway. The lock
  // lasts as long as the open folder and is not waited for.
  if (::flock(folder.fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Fail("another run is writing " + out);
    return Fail(PathError("lock", out, errno));
  }
  auto record = site::ReadRecord(folder.fd.get());
  if (!record) return Refuse(out, "its record " + record.error().text() + std::string(kAdvice));
  folder.record = std::move(*record);
  // A record found, or a path ending in ".", accepts whatever else the folder holds.
  if (folder.record.found || dot) return {};
  auto first = FirstEntry(folder.fd.get(), out);
  if (!first) return Fail(first.error());
  if (!*first) return {};
  return Refuse(out, (inside.empty() ? "it holds " : inside + " and holds ") + **first +
                         ", which this program did not write" + std::string(kAdvice));
}

}  // namespace

Status CheckPaths(const std::string& path, const std::string& out) {
  if (path.empty()) return Fail("refusing to remove: empty --path value");
  if (out.empty()) return Fail("refusing to remove: empty --out value (pages would go to /)");
  return {};
}

// Judged by text alone: "pages/." matches, "pages/.." does not.
bool EndsWithDot(const std::string& out) { return out == "." || (out.size() >= 2 && out.ends_with("/.")); }

Result<OutFolder> OpenOutFolder(const ContentFolder& path, const std::string& out) {
  OutFolder folder;
  struct stat lst {};
  // lstat looks at a link itself, so a dangling link counts as present and is not taken for a
  // missing folder.
  if (::lstat(out.c_str(), &lst) != 0) {
    if (errno != ENOENT) return Fail(PathError("stat", out, errno));
    auto guarded = GuardedFolders(path);
    if (!guarded) return Refuse(out, guarded.error().text());
    if (auto ok = CheckMissing(*guarded, out); !ok) return Fail(ok.error());
    return folder;
  }
  const bool dot = EndsWithDot(out);

  // What `out` leads to, judged by identity.
  Fd probe(::open(out.c_str(), O_PATH | O_CLOEXEC));
  if (!probe) {
    if (S_ISLNK(lst.st_mode)) return Refuse(out, "it is a symbolic link" + std::string(kAdvice));
    return Fail(PathError("open", out, errno));
  }
  struct stat st {};
  if (::fstat(probe.get(), &st) != 0) return Fail(PathError("stat", out, errno));
  auto root = RootId();
  if (!root) return Refuse(out, root.error().text());
  if (IdOf(st) == *root) return Refuse(out, "it is the filesystem root");
  auto guarded = GuardedFolders(path);
  if (!guarded) return Refuse(out, guarded.error().text());
  // Anything but a folder has no ancestry to read, so its chain is its own identity alone.
  std::vector<FileId> chain{IdOf(st)};
  if (S_ISDIR(st.st_mode)) {
    auto up = Ancestry(probe.get());
    if (!up) return Refuse(out, up.error().text());
    chain = std::move(*up);
  }
  // Asked before the link check, so that a link to the content folder is refused by naming that
  // folder.
  if (auto why = Conflict(*guarded, IdOf(st), chain, dot)) return Refuse(out, *why);
  if (S_ISLNK(lst.st_mode)) return Refuse(out, "it is a symbolic link" + std::string(kAdvice));
  if (!S_ISDIR(st.st_mode)) return Refuse(out, "it is not a folder" + std::string(kAdvice));

  folder.fd = OpenForRun(out);
  if (!folder.fd) return Fail(PathError("open", out, errno));
  auto id = IdOfFd(folder.fd.get());
  if (!id) return Fail(id.error());
  // The path may lead elsewhere since the probe. The probe is still open, so its inode number
  // cannot have been reused by another folder.
  if (*id != IdOf(st)) return Refuse(out, "it changed while it was checked");
  std::string inside;
  // Lying inside the content folder is no conflict; it only explains a refusal over foreign
  // entries. Git folders around `out` were already refused by Conflict.
  for (const Guarded& g : *guarded) {
    if (!g.git && !g.missing && Contains(chain, g.id)) {
      inside = "it lies inside " + g.what;
      break;
    }
  }
  if (auto ok = TakeOver(folder, out, dot, inside); !ok) return Fail(ok.error());
  log::Warn("Remove out folder");
  return folder;
}

// A plain errno comes back as a value, not as an error; only refusals and failed checks are
// errors.
Result<int> MakeOutFolder(OutFolder& folder, const std::string& out) {
  const std::string parent = ParentText(out);
  const std::string base = BaseText(out);
  if (parent.empty() || base.empty()) return ENOENT;
  if (const int made = MakeDirs(parent)) return made;
  Fd at(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!at) return errno;
  // EEXIST goes on: a folder that appeared meanwhile is judged by TakeOver like any other.
  if (::mkdirat(at.get(), base.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  folder.fd = Fd(::openat(at.get(), base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.fd) {
    // Kept before fstatat, which may overwrite errno. The open's errno alone does not reliably
    // tell a link from a plain file, hence the second look.
    const int err = errno;
    struct stat st {};
    if (::fstatat(at.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return Refuse(out, "it is a symbolic link" + std::string(kAdvice));
    }
    if (err == ENOTDIR) return Refuse(out, "it is not a folder" + std::string(kAdvice));
    return err;
  }
  // With `dot` false, a folder made by someone else passes only when it is empty or holds a
  // record.
  if (auto ok = TakeOver(folder, out, false, {}); !ok) return Fail(ok.error());
  return 0;
}

}  // namespace quillbook::run
