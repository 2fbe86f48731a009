#include "site/output_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace quillbook::site {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// An entry name the tree gives: one path element that names something new in
// its folder ("." and ".." name the folder and its parent).
bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

int OpenAt(FileSystem& fs, int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = fs.OpenAt(dir, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `bytes`; 0 or the errno of the failed write.
int WriteAll(FileSystem& fs, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = fs.Write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Entries are made relative to open folders, so no path is ever handed to the
// system whole; the limit on a path's length still holds for the output, so
// that every entry can be reached by its path afterwards.
bool TooLong(std::size_t pathSize) { return pathSize >= PATH_MAX; }

}  // namespace

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
}

OutputTree OutputTree::Open(const std::string& out, int made, FileSystem& fs) {
  const int fd = OpenAt(fs, AT_FDCWD, out.c_str(), kDirFlags);
  OutputTree tree(fs, fd, fd >= 0 ? 0 : made != 0 ? made : errno);
  tree.outSize_ = out.size();
  return tree;
}

OutputTree::OutputTree(OutputTree&& other) noexcept
    : fs_(other.fs_),
      root_(other.root_),
      rootError_(other.rootError_),
      outSize_(other.outSize_),
      cached_(std::move(other.cached_)),
      cachedFd_(other.cachedFd_),
      failed_(std::move(other.failed_)) {
  other.root_ = -1;
  other.cachedFd_ = -1;
}

OutputTree::~OutputTree() {
  if (cachedFd_ >= 0) ::close(cachedFd_);
  if (root_ >= 0) ::close(root_);
}

int OutputTree::Folder(const std::string& folder) {
  if (root_ < 0) return -rootError_;
  if (folder.empty()) return root_;
  if (cachedFd_ >= 0 && folder == cached_) return cachedFd_;
  if (const auto it = failed_.find(folder); it != failed_.end()) return -it->second;
  if (TooLong(outSize_ + 1 + folder.size())) return -ENAMETOOLONG;

  // One element at a time: make it, then open it as a folder without
  // following a link. The cause of a failed make wins over the open's.
  int dir = root_;
  int err = 0;
  std::string_view rest(folder);
  std::string element;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    element.assign(rest.substr(0, slash));
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (element.empty()) continue;
    if (!IsEntryName(element)) {
      err = EINVAL;
      break;
    }
    int madeErr = 0;
    if (fs_->MkdirAt(dir, element.c_str(), 0755) != 0 && errno != EEXIST) madeErr = errno;
    const int next = OpenAt(*fs_, dir, element.c_str(), kDirFlags);
    const int openErr = errno;
    if (dir != root_) ::close(dir);
    if (next < 0) {
      err = madeErr != 0 ? madeErr : openErr;
      dir = -1;
      break;
    }
    dir = next;
  }
  if (err != 0) {
    if (dir >= 0 && dir != root_) ::close(dir);
    // Nothing in a run removes an entry of the output tree, so a folder that
    // cannot be made now cannot be made later either.
    failed_.emplace(folder, err);
    return -err;
  }
  if (dir == root_) return root_;  // only empty elements
  if (cachedFd_ >= 0) ::close(cachedFd_);
  cached_ = folder;
  cachedFd_ = dir;
  return dir;
}

Status OutputTree::WriteFile(const OutputPath& path, std::string_view bytes, mode_t mode) {
  if (TooLong(path.text.size())) return Fail(PathError("open", path.text, ENAMETOOLONG));
  const int dir = Folder(path.folder);
  if (dir < 0) return Fail(PathError("open", path.text, -dir));
  if (!IsEntryName(path.name)) return Fail(PathError("open", path.text, EINVAL));
  const int fd = OpenAt(*fs_, dir, path.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return Fail(PathError("open", path.text, errno));
  if (const int err = WriteAll(*fs_, fd, bytes)) {
    fs_->Close(fd);
    return Fail(PathError("write", path.text, err));
  }
  if (fs_->Close(fd) != 0 && errno != EINTR) return Fail(PathError("close", path.text, errno));
  return {};
}

Status OutputTree::Symlink(const std::string& target, const OutputPath& link) {
  const std::string op = "symlink " + target;
  if (TooLong(link.text.size())) return Fail(PathError(op, link.text, ENAMETOOLONG));
  const int dir = Folder(link.folder);
  if (dir < 0) return Fail(PathError(op, link.text, -dir));
  if (!IsEntryName(link.name)) return Fail(PathError(op, link.text, EINVAL));
  int rc;
  do {
    rc = fs_->SymlinkAt(target.c_str(), dir, link.name.c_str());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail(PathError(op, link.text, errno));
  return {};
}

StagedFile OutputTree::Stage(std::string_view bytes, mode_t mode) const {
  if (root_ < 0) return {};
  const int fd = OpenAt(*fs_, root_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return {};
  StagedFile file(fd);
  if (WriteAll(*fs_, fd, bytes) != 0) return {};  // closes the half-written file
  return file;
}

bool OutputTree::Name(StagedFile&& file, const OutputPath& path) {
  StagedFile staged = std::move(file);
  if (!staged || !IsEntryName(path.name) || TooLong(path.text.size())) return false;
  const int dir = Folder(path.folder);
  if (dir < 0) return false;
  // The open file's entry in /proc names its inode, which linkat can then
  // give a name without the privilege that AT_EMPTY_PATH needs. linkat never
  // replaces an entry and does not follow a link at the new name.
  const std::string self = "/proc/self/fd/" + std::to_string(staged.fd_);
  int rc;
  do {
    rc = fs_->LinkAt(AT_FDCWD, self.c_str(), dir, path.name.c_str(), AT_SYMLINK_FOLLOW);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace quillbook::site
