// The page lines on standard output, and silence once the reader of standard
// output is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "support/temp_dir.hpp"
#include "util/std_streams.hpp"

namespace quillbook::streams {
namespace {

using testing::ReadAll;
using testing::TempDir;

// Points descriptor 1 at `fd` for the life of the object, standard output's buffer flushed at both ends.
class StdoutTo {
 public:
  explicit StdoutTo(int fd) : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StdoutTo() {
    std::fflush(stdout);
    std::clearerr(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StdoutTo(const StdoutTo&) = delete;
  StdoutTo& operator=(const StdoutTo&) = delete;

 private:
  int saved_;
};

// One test, as the "stopped" state lasts for the rest of the process.
TEST(PageLines, WrittenUntilStdoutFailsThenDropped) {
  TempDir dir;
  const std::string first = dir / "first";
  {
    const int fd = ::open(first.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    StdoutTo redirect(fd);
    ::close(fd);
    WritePageLine("public/docs/my notes_abc.html");
    WritePageLine("");
    WritePageLine("public/caf\xc3\xa9_abc.html");
  }
  EXPECT_EQ(ReadAll(first),
            "public/docs/my notes_abc.html\n"
            "\n"
            "public/caf\xc3\xa9_abc.html\n");

  // A reader that went away: the write fails, with SIGPIPE ignored as the program does.
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  {
    StdoutTo redirect(ends[1]);
    ::close(ends[1]);
    const std::string name(1 << 17, 'x');  // more than standard output buffers
    WritePageLine(name);
  }
  std::signal(SIGPIPE, old_handler);

  const std::string later = dir / "later";
  {
    const int fd = ::open(later.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    StdoutTo redirect(fd);
    ::close(fd);
    WritePageLine("public/after_abc.html");
  }
  EXPECT_EQ(ReadAll(later), "") << "no line after standard output failed";
}

}  // namespace
}  // namespace quillbook::streams
