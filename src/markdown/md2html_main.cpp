// md2html: converts Markdown on standard input to an HTML fragment on standard output.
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
  std::string input;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) input.append(buf, n);
  std::string out;
  quillbook::markdown::Render(input, options, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
