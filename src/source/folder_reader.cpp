#include "source/folder_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "model/markdown_bound.hpp"
#include "source/folder_blob.hpp"
#include "source/git_name.hpp"

namespace quillbook {
namespace {

constexpr std::string_view kSkipOutside = "Skip link outside content folder";
constexpr std::string_view kSkipFolderLink = "Skip link to folder";

/// A folder still to be walked, with its entry names once read.
struct Folder {
  std::string path;                ///< as walked, without a trailing "/" (except the root)
  std::string name;                ///< relative to the root; empty for the root
  std::vector<std::string> names;  ///< sorted entry names
  std::size_t next = 0;            ///< index of the next entry
};

/// An open descriptor, closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  /// Hands the descriptor over; this object no longer closes it.
  int release() { return std::exchange(fd_, -1); }
  /// Closes the descriptor held and holds `fd` instead.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// `folder` and `name` joined by one "/".
std::string Join(std::string_view folder, std::string_view name) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  std::string out(folder);
  out += '/';
  out += name;
  return out;
}

// The entry names of folder `path`, sorted by bytes.
Result<std::vector<std::string>> ReadNames(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return Fail(PathError("open", path, errno));
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir.get());
    if (!d) {
      if (errno != 0) return Fail(PathError("readdirent", path, errno));
      break;
    }
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The fully resolved path of `path`; empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

bool Inside(std::string_view target, std::string_view root) {
  if (root == "/") return true;
  return target == root || (target.starts_with(root) && target[root.size()] == '/');
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// False once the kernel has said it has no openat2.
std::atomic<bool> haveOpenat2{true};

/// Opens content files beneath the content folder's descriptor.
class BeneathOpener {
 public:
  explicit BeneathOpener(int rootFd) : rootFd_(rootFd) {}

  /// Opens `relative` (a path below the root, following links that stay
  /// below it); -1 with errno set otherwise: EXDEV when the path leads
  /// outside, ENOSYS when the kernel cannot check that.
  int Open(const std::string& relative) const {
    if (!haveOpenat2.load(std::memory_order_relaxed)) {
      errno = ENOSYS;
      return -1;
    }
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (;;) {
      const long fd = ::syscall(SYS_openat2, rootFd_, relative.c_str(), &how, sizeof how);
      if (fd >= 0) return static_cast<int>(fd);
      if (errno == EINTR || errno == EAGAIN) continue;  // EAGAIN: a rename raced the lookup
      if (errno == ENOSYS) haveOpenat2.store(false, std::memory_order_relaxed);
      return -1;
    }
  }

 private:
  int rootFd_;
};

}  // namespace

Result<std::vector<File>> ListFilesFromHDD(std::string_view path, const WarningSink& warn,
                                           std::optional<FolderIdentity> passOver) {
  const std::string root = std::string(path) + "/";
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0) return Fail(PathError("lstat", root, errno));
  if (!S_ISDIR(st.st_mode)) return Fail(PathError("lstat", root, ENOTDIR));
  const std::string realRoot = RealPath(root);
  const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return Fail(PathError("open", root, errno));
  // Kept open for the blobs, which read their files beneath it when asked.
  const auto rootDir = std::make_shared<const FolderRoot>(rootFd);
  const BeneathOpener opener(rootFd);
  auto skip = [&](std::string_view message, const std::string& name) {
    if (warn) warn(Note{std::string(message), {{"file", name}}});
  };

  std::vector<File> files;
  std::vector<Folder> stack;
  auto names = ReadNames(root);
  if (!names) return Fail(names.error());
  stack.push_back(Folder{root, {}, std::move(*names), 0});
  while (!stack.empty()) {
    Folder& folder = stack.back();
    if (folder.next == folder.names.size()) {
      stack.pop_back();
      continue;
    }
    const std::string& entry = folder.names[folder.next++];
    const std::string entryPath = Join(folder.path, entry);
    std::string name = folder.name.empty() ? entry : folder.name + "/" + entry;
    // Repository data is never content, at any depth; a repository's own
    // ".git" at the top is expected there and passed over without a word.
    if (IsGitName(entry)) {
      if (!(folder.name.empty() && entry == ".git")) skip(kSkipGitEntry, name);
      continue;
    }
    if (::lstat(entryPath.c_str(), &st) != 0) return Fail(PathError("lstat", entryPath, errno));
    if (S_ISDIR(st.st_mode)) {
      if (passOver && st.st_dev == passOver->dev && st.st_ino == passOver->ino) continue;
      auto sub = ReadNames(entryPath);
      if (!sub) return Fail(sub.error());
      stack.push_back(Folder{entryPath, std::move(name), std::move(*sub), 0});  // `folder` is invalid from here
      continue;
    }
    // What is opened: the entry itself, or for a link its resolved target,
    // both as paths below the root. `expected` is the identity the check saw.
    std::string relative = name;
    struct stat expected = st;
    bool unresolved = false;  // a link that could not be resolved (broken, a loop)
    if (S_ISLNK(st.st_mode)) {
      const std::string target = RealPath(entryPath);
      if (target.empty()) {
        unresolved = true;  // left to the open, which reports the cause
      } else {
        if (realRoot.empty() || !Inside(target, realRoot)) {
          skip(kSkipOutside, name);
          continue;
        }
        if (::stat(target.c_str(), &expected) != 0) return Fail(PathError("open", entryPath, errno));
        if (S_ISDIR(expected.st_mode)) {
          // Reading it can only fail, and following it could loop or repeat a tree.
          skip(kSkipFolderLink, name);
          continue;
        }
        if (!S_ISREG(expected.st_mode)) continue;
        relative = target == realRoot ? std::string(".") : target.substr(realRoot.size() + (realRoot == "/" ? 0 : 1));
      }
    } else if (!S_ISREG(st.st_mode)) {
      continue;  // FIFOs, sockets and devices are not content
    }

    Fd fd(opener.Open(unresolved ? name : relative));
    if (fd.get() < 0) {
      const int err = errno;
      if (err == EXDEV) {
        // The entry now leads outside (it was swapped after the check), or is
        // an absolute link that cannot be resolved: nothing outside is read.
        if (unresolved) return Fail(PathError("open", entryPath, ENOENT));
        skip(kSkipOutside, name);
        continue;
      }
      if (err != ENOSYS) return Fail(PathError("open", entryPath, err));
      // No openat2: open by path, then make sure the file opened is the one checked.
      Fd byPath(::open(entryPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
      if (byPath.get() < 0) return Fail(PathError("open", entryPath, errno));
      struct stat opened {};
      if (::fstat(byPath.get(), &opened) != 0) return Fail(PathError("read", entryPath, errno));
      if (unresolved || !SameFile(opened, expected)) {
        skip(kSkipOutside, name);
        continue;
      }
      fd.reset(byPath.release());
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return Fail(PathError("read", entryPath, errno));
    if (S_ISDIR(opened.st_mode)) {
      skip(kSkipFolderLink, name);  // swapped for a link to a folder after the check
      continue;
    }
    if (!S_ISREG(opened.st_mode)) continue;
    if (static_cast<std::size_t>(opened.st_size) > kMaxMarkdownBytes &&
        File{name, false, {}, std::nullopt}.IsMarkdown()) {
      return Fail(MarkdownTooLarge(name, {}, static_cast<std::size_t>(opened.st_size)));
    }
    // The bytes are read when a page or copy needs them, from the file
    // opened here (its identity, length and time recorded), not held meanwhile.
    ListedFile listed;
    listed.dev = opened.st_dev;
    listed.ino = opened.st_ino;
    listed.size = static_cast<std::size_t>(opened.st_size);
    listed.mtime = opened.st_mtim;
    Version version;
    version.Date = Timestamp::Now();
    version.Author.Name = "HDD";
    version.Message = "test";
    version.Hash = "abc";
    version.blob = std::make_shared<FolderBlob>(rootDir, unresolved ? name : std::move(relative), entryPath, listed);
    files.push_back(File{std::move(name), false, {std::move(version)}, std::nullopt});
  }
  return files;
}

}  // namespace quillbook
