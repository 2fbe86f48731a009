/*
 * Reaches a folder by opening one path element after another, each relative to the one before, and
 * keeps the last folder open for repeated requests. A failed walk leaves nothing cached.
 */
#include "site/folder_cursor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillbook::site {

std::uint64_t MountIdOf(int fd) {
  struct statx st {};
  // The call can succeed without filling in the mount id, so the mask is checked too.
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &st) != 0 || (st.stx_mask & STATX_MNT_ID) == 0) return 0;
  return st.stx_mnt_id;
}

FolderCursor::~FolderCursor() {
  if (fd_ >= 0) ::close(fd_);
}

int FolderCursor::Open(std::string_view folder) {
  if (folder.empty()) return root_;
  if (fd_ >= 0 && folder == cached_) return fd_;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  cached_.clear();
  const std::string_view whole = folder;
  int dir = root_;
  std::string element;
  while (!folder.empty()) {
    const auto slash = folder.find('/');
    element.assign(folder.substr(0, slash));
    folder.remove_prefix(slash == std::string_view::npos ? folder.size() : slash + 1);
    if (element.empty()) continue;
    int next;
    do {
      next = ::openat(dir, element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (next < 0 && errno == EINTR);
    // Saved before the close below can overwrite errno.
    const int err = next < 0 ? (errno == ELOOP ? ENOTDIR : errno) : 0;
    if (dir != root_) ::close(dir);
    if (next < 0) return -err;
    if (mount_ != 0 && MountIdOf(next) != mount_) {
      ::close(next);
      return -EXDEV;
    }
    dir = next;
  }
  // A path of slashes only, such as "/", ends here: root_ must not get into fd_, which the cursor
  // closes.
  if (dir == root_) return root_;
  fd_ = dir;
  cached_.assign(whole);
  return dir;
}

}  // namespace quillbook::site
