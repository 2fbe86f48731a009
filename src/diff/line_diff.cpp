// libgit2's diff is git's own xdiff: well kept, already linked for the
// history, and its heuristics bound the cost on large, much changed inputs.
// A word diff is the same line diff over streams with one token per line.
#include "diff/line_diff.hpp"

#include <git2/diff.h>
#include <git2/errors.h>
#include <git2/global.h>

#include <algorithm>
#include <string>

namespace quillbook::diff {
namespace {

// The diff allocates through libgit2's allocator, which the library sets up
// when it is initialised; it stays initialised until the process ends.
class Library {
 public:
  Library() : ready_(git_libgit2_init() > 0) {}
  ~Library() {
    if (ready_) git_libgit2_shutdown();
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_;
};

bool LibraryReady() {
  static const Library library;
  return library.ready();
}

int OnLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  auto& edits = *static_cast<LineEdits*>(payload);
  if (line->origin == GIT_DIFF_LINE_DELETION && line->old_lineno > 0) {
    const auto at = static_cast<std::size_t>(line->old_lineno - 1);
    if (at < edits.removed.size()) edits.removed[at] = true;
  } else if (line->origin == GIT_DIFF_LINE_ADDITION && line->new_lineno > 0) {
    const auto at = static_cast<std::size_t>(line->new_lineno - 1);
    if (at < edits.added.size()) edits.added[at] = true;
  }
  return 0;
}

std::size_t LineCount(std::string_view text) {
  const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return feeds + (!text.empty() && text.back() != '\n');
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(LineCount(text));
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return lines;
}

SharedEnds SharedEndsOf(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  SharedEnds ends;
  while (ends.head < a.size() && ends.head < b.size() && a[ends.head] == b[ends.head]) ++ends.head;
  while (ends.tail + ends.head < a.size() && ends.tail + ends.head < b.size() &&
         a[a.size() - 1 - ends.tail] == b[b.size() - 1 - ends.tail]) {
    ++ends.tail;
  }
  return ends;
}

Result<LineEdits> DiffLines(std::string_view before, std::string_view after) {
  LineEdits edits;
  edits.removed.assign(LineCount(before), false);
  edits.added.assign(LineCount(after), false);
  // With one side empty every line of the other one differs; the diff,
  // whose set-up allocates several tables, is not needed for that.
  if (before.empty() || after.empty()) {
    edits.removed.flip();
    edits.added.flip();
    return edits;
  }
  if (!LibraryReady()) return Fail("diff: libgit2 could not be initialised");
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  options.context_lines = 0;
  options.interhunk_lines = 0;
  options.flags = GIT_DIFF_FORCE_TEXT;  // NUL bytes are text here, never "binary"
  const int rc = git_diff_buffers(before.data(), before.size(), nullptr, after.data(), after.size(), nullptr, &options,
                                  nullptr, nullptr, nullptr, OnLine, &edits);
  if (rc < 0) {
    const git_error* error = git_error_last();
    return Fail(std::string("diff: ") + (error && error->message ? error->message : "failed"));
  }
  return edits;
}

}  // namespace quillbook::diff
