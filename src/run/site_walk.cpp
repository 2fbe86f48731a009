#include "run/site_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "run/file_identity.hpp"
#include "run/refusal.hpp"
#include "run/site_names.hpp"

namespace quillbook::run {
namespace {

// `base` and `rel` joined by one "/".
std::string JoinPath(const std::string& base, const std::string& rel) {
  if (base.ends_with('/')) return base + rel;
  return base + "/" + rel;
}

// The entry names of the folder open at `fd`, sorted by bytes.
Result<std::vector<std::string>> ReadNames(int fd, const std::string& shown) {
  // Opening "." anew gives the listing its own read position, so `fd` can be listed again from the
  // start. The stream takes over `own` and closedir closes it, while `fd` stays open for the
  // caller.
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
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // errno is cleared before each call to tell the two apart.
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
  // readlinkat cuts a long target without an error and adds no terminator. A full buffer may
  // therefore hold a cut target, so only lengths up to 4095 are accepted.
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
    const auto menuPartner = top ? MenuPartner(name) : std::nullopt;
    const auto historyOwner = HistoryOwner(name);
    if (top && IsTopLevelFile(name)) {
      v.kind = Kind::kOurs;
    } else if (menuPartner) {
      // The compact form's menu files count only as the pair a run writes.
      if (!paired || std::binary_search(names.begin(), names.end(), *menuPartner)) v.kind = Kind::kOurs;
    } else if (historyOwner) {
      // A history page counts only beside its file's latest link.
      bool ours = !paired;
      if (paired && std::binary_search(names.begin(), names.end(), *historyOwner)) {
        const auto target = LinkTarget(dirfd, *historyOwner);
        ours = target && IsLatestLink(*historyOwner, *target);
      }
      if (ours) v.kind = Kind::kOurs;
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

// The path of `name` below the output folder. Frame 0 is the output folder and has no name, so the
// loop starts at 1: frames for "a" and "b" with the name "c" give "a/b/c".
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

}  // namespace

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
      // Pairing is asked for only while judging. A removing walk takes names in byte order, where
      // "a.txt" comes before "a_abc.txt", so the link is already gone when its copy is looked at
      // and the copy would be refused.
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
          // The name could have been given to another folder between the stat and the open, so the
          // walk goes on only if both saw the same one.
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
    // A folder moved elsewhere during the walk has a different "..", and going on from there would
    // remove entries outside the output folder.
    if (*parentId != frames[frames.size() - 2].id) return changed();
    // Both values are copied out because pop_back destroys the frame that `frame` refers to.
    const FileId id = frame.id;
    const std::string name = frame.name;
    frames.pop_back();
    cur = std::move(parent);
    if (!remove) continue;
    const std::string shown = JoinPath(out, RelPath(frames, name));
    struct stat st {};
    // The folder is removed by name from its parent, so the name must still lead to the folder
    // just emptied. AT_REMOVEDIR then fails if entries were added after its names were read.
    if (::fstatat(cur.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(st) != id) return changed();
    if (::unlinkat(cur.get(), name.c_str(), AT_REMOVEDIR) != 0) {
      return Fail(PathError("remove", shown, errno));
    }
  }
}

}  // namespace quillbook::run
