#include "run/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillbook::run {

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

StagedFile StagedFile::Write(const std::string& dir, std::string_view bytes, mode_t mode) {
  int fd;
  do {
    fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {};
  StagedFile file(fd);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};  // closes the half-written file
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return file;
}

bool StagedFile::Link(const std::string& path) {
  if (fd_ < 0) return false;
  // The open file's entry in /proc names its inode, which linkat can then
  // give a name without the privilege that AT_EMPTY_PATH needs.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  int rc;
  do {
    rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  } while (rc != 0 && errno == EINTR);
  ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

}  // namespace quillbook::run
