// Runs one history reader on a repository and prints what it produced, so that
// a script can time it and check the counts.
//
//   reader_bench [--literal] REPO
//
// Prints "files=N md_versions=N other_versions=N deleted=N" on standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "source/git_reader.hpp"
#ifdef QUILLBOOK_BENCH_LITERAL
#include "literal_reader.hpp"
#endif

int main(int argc, char** argv) {
  bool literal = false;
  const char* repo = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--literal") == 0) {
      literal = true;
    } else {
      repo = argv[i];
    }
  }
  if (!repo) {
    std::fprintf(stderr, "usage: reader_bench [--literal] REPO\n");
    return 2;
  }
  quillbook::Result<std::vector<quillbook::File>> files;
  if (literal) {
#ifdef QUILLBOOK_BENCH_LITERAL
    files = quillbook::testing::ListFilesLiterally(repo);
#else
    std::fprintf(stderr, "reader_bench: built without the literal reader (tests off)\n");
    return 2;
#endif
  } else {
    files = quillbook::ListFilesFromGitRepro(repo);
  }
  if (!files) {
    std::fprintf(stderr, "reader_bench: %s\n", files.error().text().c_str());
    return 1;
  }
  std::size_t md = 0, other = 0, deleted = 0;
  for (const quillbook::File& f : *files) {
    (f.IsMarkdown() ? md : other) += f.Versions.size();
    deleted += f.Deleted;
  }
  std::printf("files=%zu md_versions=%zu other_versions=%zu deleted=%zu\n", files->size(), md, other, deleted);
  std::fflush(stdout);
  // The generator keeps the records until it ends; so does this driver, which
  // leaves without freeing them, as the timing is the reader's.
  std::_Exit(0);
}
