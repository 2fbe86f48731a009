#include "source/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillbook {

int ReadToEnd(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return err;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

Result<std::optional<std::string>> ReadFileIfPresent(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return std::unexpected(PathError("open", path, errno));
  }
  std::string bytes;
  if (const int err = ReadToEnd(fd, bytes); err != 0) {
    if (err == EISDIR) return std::optional<std::string>();
    return std::unexpected(PathError("read", path, err));
  }
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace quillbook
