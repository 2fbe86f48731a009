#include "util/std_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace quillbook::streams {
namespace {

std::atomic<bool> stdout_failed{false};

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Puts `source` on `fd` unless it already is there.
void MoveTo(int source, int fd) {
  if (source == fd) return;
  ::dup2(source, fd);
  ::close(source);
}

// Without /dev/null, a pipe whose other end is closed: reads see the end of
// input, writes fail (SIGPIPE is ignored by the program).
void OpenDeadPipe(int fd) {
  int ends[2];
  if (::pipe(ends) != 0) return;
  const int keep = fd == STDIN_FILENO ? ends[0] : ends[1];
  const int drop = fd == STDIN_FILENO ? ends[1] : ends[0];
  MoveTo(keep, fd);  // when `drop` sits on `fd`, dup2 closes it
  if (drop != fd) ::close(drop);
}

}  // namespace

void OpenClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (IsOpen(fd)) continue;
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0) {
      MoveTo(null, fd);
    } else {
      OpenDeadPipe(fd);
    }
  }
}

void WritePageLine(std::string_view line) {
  if (stdout_failed.load(std::memory_order_relaxed)) return;
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fputc('\n', stdout) == EOF ||
      std::ferror(stdout)) {
    stdout_failed.store(true, std::memory_order_relaxed);
  }
}

}  // namespace quillbook::streams
