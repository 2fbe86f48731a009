/*
 * Reads whole files into memory under a size limit. ReadFileIfPresent opens the path first and
 * inspects the open descriptor, so its checks and the read concern the same file. ReadToEnd then
 * takes over the descriptor and closes it on success and failure alike.
 */
#include "source/file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillbook {

int ReadToEnd(int fd, std::string& out, std::size_t maxBytes) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      const int err = errno;
      ::close(fd);
      return err;
    }
    if (n == 0) break;
    // Compares with the room left: with a limit of 10 and 8 bytes held, 3 more are refused. `out`
    // must not exceed the limit on entry, or the subtraction wraps.
    if (static_cast<std::size_t>(n) > maxBytes - out.size()) {
      ::close(fd);
      return EFBIG;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

Result<std::optional<std::string>> ReadFileIfPresent(const std::string& path, std::size_t maxBytes) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return Fail(PathError("open", path, errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Fail(PathError("read", path, err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::optional<std::string>();
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail("read " + path + ": not a regular file");
  }
  // Refuses early by the reported size; ReadToEnd still counts, as the file may grow meanwhile.
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return Fail(PathError("read", path, EFBIG));
  }
  std::string bytes;
  if (const int err = ReadToEnd(fd, bytes, maxBytes); err != 0) return Fail(PathError("read", path, err));
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace quillbook
