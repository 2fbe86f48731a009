#include "run/out_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "log/logger.hpp"
#include "run/file_identity.hpp"
#include "run/site_names.hpp"
#include "source/home_path.hpp"
#include "source/object_store.hpp"
#include "source/repository.hpp"

namespace quillbook::run {
namespace {

constexpr std::string_view kAdvice = "; remove it yourself or choose another --out";

std::unexpected<Error> Refuse(const std::string& out, const std::string& why) {
  return Fail("refusing to remove " + out + ": " + why);
}

// `base` and `rel` joined by one "/".
std::string JoinPath(const std::string& base, const std::string& rel) {
  if (base.ends_with('/')) return base + rel;
  return base + "/" + rel;
}

// The folder that holds `path`, as text: "." for a bare name, "/" at the top.
// Empty when there is nothing above it to name.
std::string ParentText(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/" || path == ".") return {};
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The last element of `path` without trailing slashes.
std::string BaseText(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder that emptying `out` must leave alone, by identity.
struct Guarded {
  std::string what;  // "the content folder wiki", "the git folder wiki/.git of the content folder wiki"
  FileId id;
  std::vector<FileId> chain;  // id first, then every folder above it
  bool git = false;           // a git folder: `out` must not lie inside it either
  bool missing = false;       // the content folder is not there yet: `id` is where it will be made
};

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

// Every form of the content folder and its git folders.
Result<std::vector<Guarded>> GuardedFolders(const std::string& path) {
  std::vector<std::string> texts{path};
  if (auto expanded = ExpandHome(path); expanded && *expanded != path) texts.push_back(*expanded);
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

// Why `out` (identity `id`, `chain` its folders up to the root) must not be
// emptied, judged against the guarded folders; nothing when it may.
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

// The entry names of the folder open at `fd`, sorted by bytes.
Result<std::vector<std::string>> ReadNames(int fd, const std::string& shown) {
  const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return Fail(PathError("open", shown, errno));
  DIR* dir = ::fdopendir(own);
  if (dir == nullptr) {
    const int err = errno;
    ::close(own);
    return Fail(PathError("open", shown, err));
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) break;
    const std::string_view name = d->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return Fail(PathError("readdirent", shown, err));
  std::sort(names.begin(), names.end());
  return names;
}

// The target text of the link `name` in folder `dirfd`; nothing when it is
// not a link or its target is longer than any a run writes.
std::optional<std::string> LinkTarget(int dirfd, const std::string& name) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlinkat(dirfd, name.c_str(), target.data(), target.size());
  if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  return target;
}

enum class Kind { kOurs, kFolder, kForeign, kMount, kGone };

struct Verdict {
  Kind kind;
  struct stat st;
};

// What the entry `name` of the folder `dirfd` is, looked at without following
// a link. `names` are the folder's entries (sorted), `top` tells whether it is
// the output folder itself, `dev` is the output folder's device. With `paired`,
// a copy whose hash is too plain to count alone needs its latest link beside it.
Result<Verdict> Judge(int dirfd, const std::string& name, const std::vector<std::string>& names, bool top, dev_t dev,
                      bool paired, const std::string& shown) {
  Verdict v{Kind::kForeign, {}};
  if (::fstatat(dirfd, name.c_str(), &v.st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Verdict{Kind::kGone, {}};
    return Fail(PathError("stat", shown, errno));
  }
  if (S_ISDIR(v.st.st_mode)) {
    v.kind = v.st.st_dev == dev ? Kind::kFolder : Kind::kMount;
  } else if (S_ISLNK(v.st.st_mode)) {
    const auto target = LinkTarget(dirfd, name);
    if (target && IsLatestLink(name, *target)) v.kind = Kind::kOurs;
  } else if (S_ISREG(v.st.st_mode)) {
    if (top && IsTopLevelFile(name)) {
      v.kind = Kind::kOurs;
    } else if (const auto copy = ParseSiteCopy(name)) {
      bool ours = true;
      if (paired && copy->needs_link) {
        ours = std::binary_search(names.begin(), names.end(), copy->link);
        const auto target = ours ? LinkTarget(dirfd, copy->link) : std::nullopt;
        ours = target && *target == "./" + name;
      }
      if (ours) v.kind = Kind::kOurs;
    }
  }
  return v;
}

struct Frame {
  FileId id;
  std::string name;                // within the folder above; empty for the output folder
  std::vector<std::string> names;  // its entries
  std::size_t next = 0;
};

std::string RelPath(const std::vector<Frame>& frames, const std::string& name) {
  std::string rel;
  for (std::size_t i = 1; i < frames.size(); ++i) rel += frames[i].name + "/";
  return rel + name;
}

// Why one entry below `out` stops the emptying.
std::unexpected<Error> RefuseEntry(const std::string& out, const std::string& rel, Kind kind,
                                   const std::string& inside) {
  const std::string what =
      kind == Kind::kMount ? ", another file system mounted there" : ", which this program did not write";
  return Refuse(out, (inside.empty() ? "it holds " : inside + " and holds ") + rel + what + std::string(kAdvice));
}

// Walks everything below the output folder open at `root`, depth first, one
// descriptor per level at most two at a time: folders are entered with
// O_NOFOLLOW and checked to be what was looked at, and left through ".."
// checked to be the folder entered from. With `remove`, every entry is removed
// after it is judged to be a run's, folders once emptied; without it, the walk
// only judges, and stops at the first entry that is not a run's.
Status Walk(int root, const std::string& out, bool remove, const std::string& inside) {
  Fd cur(::openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!cur) return Fail(PathError("open", out, errno));
  struct stat rootSt {};
  if (::fstat(cur.get(), &rootSt) != 0) return Fail(PathError("stat", out, errno));
  auto names = ReadNames(cur.get(), out);
  if (!names) return Fail(names.error());
  std::vector<Frame> frames;
  frames.push_back(Frame{IdOf(rootSt), {}, std::move(*names), 0});
  auto changed = [&] { return Fail("remove " + out + ": a folder changed while it was being removed"); };

  while (true) {
    Frame& frame = frames.back();
    if (frame.next < frame.names.size()) {
      const std::string name = frame.names[frame.next++];
      const std::string rel = RelPath(frames, name);
      const std::string shown = JoinPath(out, rel);
      auto v = Judge(cur.get(), name, frame.names, frames.size() == 1, rootSt.st_dev, !remove, shown);
      if (!v) return Fail(v.error());
      switch (v->kind) {
        case Kind::kGone: continue;
        case Kind::kForeign:
        case Kind::kMount: return RefuseEntry(out, rel, v->kind, inside);
        case Kind::kOurs:
          if (remove && ::unlinkat(cur.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
            return Fail(PathError("remove", shown, errno));
          }
          continue;
        case Kind::kFolder: {
          Fd child(::openat(cur.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
          if (!child) return Fail(PathError("open", shown, errno));
          auto id = IdOfFd(child.get());
          if (!id) return Fail(id.error());
          if (*id != IdOf(v->st)) return changed();
          auto childNames = ReadNames(child.get(), shown);
          if (!childNames) return Fail(childNames.error());
          frames.push_back(Frame{*id, name, std::move(*childNames), 0});
          cur = std::move(child);
          continue;
        }
      }
      continue;
    }
    if (frames.size() == 1) return {};
    Fd parent(::openat(cur.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return Fail(PathError("open", out, errno));
    auto parentId = IdOfFd(parent.get());
    if (!parentId) return Fail(parentId.error());
    if (*parentId != frames[frames.size() - 2].id) return changed();
    const FileId id = frame.id;
    const std::string name = frame.name;
    frames.pop_back();
    cur = std::move(parent);
    if (!remove) continue;
    const std::string shown = JoinPath(out, RelPath(frames, name));
    struct stat st {};
    if (::fstatat(cur.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(st) != id) return changed();
    if (::unlinkat(cur.get(), name.c_str(), AT_REMOVEDIR) != 0) {
      return Fail(PathError("remove", shown, errno));
    }
  }
}

// What the checks found out about `out`.
struct Plan {
  bool exists = false;  // anything answers at `out`
  bool dot = false;     // a path ending in ".": written into, never emptied
  Fd fd;                // the output folder, open for reading (when it is to be emptied)
  struct stat st {};    // its status
};

// Refuses a missing `out` that would be made inside a git folder.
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
