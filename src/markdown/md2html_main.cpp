// md2html: converts Markdown on standard input to an HTML fragment on standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "markdown/markdown.hpp"

int main(int argc, char** argv) {
  quillbook::markdown::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-hard-wraps") == 0) {
      options.hard_wraps = false;
    } else if (std::strcmp(argv[i], "--xhtml") == 0) {
      options.xhtml = true;
    } else if (std::strcmp(argv[i], "--commonmark") == 0) {
      options.extensions = false;
    } else {
      std::fprintf(stderr, "usage: md2html [--no-hard-wraps] [--xhtml] [--commonmark] < in.md > out.html\n");
      return 2;
    }
  }
  // Read all of standard input; a regular file is read in one piece of its size.
  std::string input;
  struct stat st;
  if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    input.reserve(static_cast<std::size_t>(st.st_size) + 1);
  }
  char buf[65536];
  for (;;) {
    std::size_t room = input.capacity() - input.size();
    if (room >= sizeof buf) {
      // Read straight into the reserved space.
      std::size_t old = input.size();
      input.resize(input.capacity());
      ssize_t n = read(STDIN_FILENO, input.data() + old, room);
      input.resize(old + static_cast<std::size_t>(n > 0 ? n : 0));
      if (n <= 0) break;
    } else {
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) break;
      input.append(buf, static_cast<std::size_t>(n));
    }
  }
  std::string out;
  quillbook::markdown::Render(input, options, out);
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n <= 0) {
      std::perror("md2html: write");
      return 1;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
