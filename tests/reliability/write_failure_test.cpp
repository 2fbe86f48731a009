// Writes that fail: through a file system that fails a chosen call with a
// chosen errno and for real on a tiny full tmpfs. The run must stop at
// the failing write with that write's error and leave exactly what it wrote
// before.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "reliability/harness.hpp"
#include "run/action.hpp"
#include "support/failing_file_system.hpp"

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;

using testing::FailingFileSystem;
using Call = FailingFileSystem::Call;

bool IsPage(const std::string& name) { return name.ends_with(".html"); }
bool IsStylesheet(const std::string& name) { return name == "output.css"; }
bool IsCopy(const std::string& name) { return !IsPage(name) && !IsStylesheet(name); }

// The names of the files and links below `out`.
std::multiset<std::string> Present(const std::string& out) {
  std::multiset<std::string> names;
  for (const auto& [path, kind] : Listing(out)) {
    if (kind != "dir") names.insert(fs::path(path).filename().string());
  }
  return names;
}

// Runs with one worker, so that every page is created under its own name.
Status RunOneJob(const run::Settings& options, site::FileSystem& fs) {
  ::setenv("QUILLBOOK_JOBS", "1", 1);
  Status status = run::ActionWith(options, fs);
  ::unsetenv("QUILLBOOK_JOBS");
  return status;
}

// A content folder of pages in two folders, copies and a top-level file.
void MakeContent(const std::string& content) {
  WriteAll(content + "/Start.md", "title: Start\n---\n# Start\n");
  WriteAll(content + "/b.md", "---\nb\n");
  WriteAll(content + "/c.md", "---\nc\n");
  WriteAll(content + "/docs/d.md", "---\nd\n");
  WriteAll(content + "/docs/e.md", "---\ne\n");
  WriteAll(content + "/img/x.png", "PNG bytes");
  WriteAll(content + "/img/y.png", "more PNG bytes");
  WriteAll(content + "/notes.txt", "text");
}

TEST(WriteFailureTest, TheFailingWriteEndsTheRunAndLeavesWhatWasWritten) {
  struct Case {
    const char* what;
    FailingFileSystem::Rule rule;
    std::string text;   ///< the error text with P for the failing path
    bool leaves_empty;  ///< the failing file was opened and stays, empty
  };
  const Case cases[] = {
      {"first page open", {Call::Create, IsPage, 1, ENOSPC}, "open P: no space left on device", false},
      {"third page open", {Call::Create, IsPage, 3, EACCES}, "open P: permission denied", false},
      {"second page write", {Call::Write, IsPage, 2, EIO}, "write P: input/output error", true},
      {"first copy open",
       {Call::Create, IsCopy, 1, EROFS},
       "cant create file page and copy content: open P: read-only file system",
       false},
      {"second copy write",
       {Call::Write, IsCopy, 2, EDQUOT},
       "cant create file page and copy content: write P: disk quota exceeded",
       true},
      {"stylesheet open", {Call::Create, IsStylesheet, 1, ENOSPC}, "open P: no space left on device", false},
      {"stylesheet write", {Call::Write, IsStylesheet, 1, ENOSPC}, "write P: no space left on device", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeContent(dir / "content");
    const run::Settings options{dir / "content", dir / "out", true};
    FailingFileSystem fs(c.rule);
    const Status status = RunOneJob(options, fs);
    ASSERT_FALSE(status) << "the run succeeded although a write failed";
    const std::string failed = fs.failed();
    ASSERT_FALSE(failed.empty());
    // The error names the failing entry by its whole path.
    const std::string& text = status.error().text();
    const auto at = c.text.find('P');
    const std::string head = c.text.substr(0, at), tail = c.text.substr(at + 1);
    ASSERT_TRUE(text.starts_with(head) && text.ends_with("/" + failed + tail)) << text;
    EXPECT_TRUE(text.substr(head.size()).starts_with(options.out + "/")) << text;

    // Exactly what was made before the failure is there, nothing else.
    const std::multiset<std::string> present = Present(options.out);
    EXPECT_EQ(present, fs.made());
    EXPECT_EQ(present.count(failed), c.leaves_empty ? 1u : 0u);
    if (!IsStylesheet(failed)) {
      EXPECT_EQ(present.count("output.css"), 0u);
    }
  }
}

TEST(WriteFailureTest, AFailingLinkEndsTheRunWithItsError) {
  for (const int nth : {1, 4}) {
    SCOPED_TRACE(nth);
    TempDir dir;
    MakeContent(dir / "content");
    const run::Settings options{dir / "content", dir / "out", true};
    FailingFileSystem fs({Call::Symlink, nullptr, nth, EIO});
    const Status status = RunOneJob(options, fs);
    ASSERT_FALSE(status);
    // "symlink <target> <link>: <reason>", the target naming the latest version
    // written just before, in the link's folder.
    const std::string& text = status.error().text();
    const std::string tail = "/" + fs.failed() + ": input/output error";
    ASSERT_TRUE(text.starts_with("symlink ./") && text.ends_with(tail)) << text;
    const std::string target = text.substr(10, text.find(' ', 10) - 10);
    const std::string link = text.substr(text.find(' ', 10) + 1, text.size() - 1 - text.find(' ', 10) - 21);
    EXPECT_TRUE(fs::is_regular_file(fs::path(link).parent_path() / target)) << link << " " << target;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    const std::multiset<std::string> present = Present(options.out);
    EXPECT_EQ(present, fs.made());
    EXPECT_EQ(present.count("output.css"), 0u);
  }
}

// With a file system that fails nothing, the run writes everything, staged
// pages included: the seam changes nothing.
TEST(WriteFailureTest, WithoutFailuresTheRunWritesEverything) {
  TempDir dir;
  MakeContent(dir / "content");
  const run::Settings options{dir / "content", dir / "out", true};
  FailingFileSystem fs;
  ASSERT_TRUE(run::ActionWith(options, fs));
  const std::multiset<std::string> present = Present(options.out);
  EXPECT_EQ(present, fs.made());
  // 5 pages and 5 page links, 3 copies and 3 copy links, the stylesheet, the
  // index page and the two search files.
  EXPECT_EQ(present.size(), 20u);
}

// A real full file system: a 64 KiB tmpfs. Needs the right to mount (root).
class FullDisk {
 public:
  explicit FullDisk(const std::string& dir) : dir_(dir) {
    fs::create_directories(dir_);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0) {
      mounted_ = true;
    } else {
      why_ = std::strerror(errno);
    }
  }
  ~FullDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string why_;
};

TEST(WriteFailureTest, FullTmpfsEndsTheRunWithNoSpaceLeft) {
  struct Case {
    const char* what;
    std::string big_name;  ///< one file of 100 KiB, more than the disk holds
    std::string error;     ///< with P for the failing path
  };
  const Case cases[] = {
      {"a copy that does not fit", "big.bin",
       "cant create file page and copy content: write P: no space left on device"},
      {"a page that does not fit", "big.md", "write P: no space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FullDisk disk(dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (" << disk.why() << "); needs root";
    WriteAll(dir / ("content/" + c.big_name), "---\n" + std::string(100 * 1024, 'x'));
    const Outcome o = Quillbook(dir.path(), {"--no-git", "--path", "content", "--out", "disk/out"});
    EXPECT_FALSE(o.timed_out);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1) << o.err;
    const std::string name = c.big_name.substr(0, c.big_name.find('.'));
    // The failing path is disk/out//big_<H>.<ext>; read H from the file left behind.
    std::string left;
    for (const auto& [path, kind] : Listing(dir / "disk/out")) {
      if (path.starts_with(name + "_")) left = path;
    }
    ASSERT_FALSE(left.empty()) << o.err;
    std::string want = c.error;
    want.replace(want.find('P'), 1, "disk/out//" + left);
    EXPECT_EQ(LastLogLine(o.err), FatalLine(want));
    EXPECT_FALSE(fs::exists(dir / "disk/out/output.css"));
  }
}

}  // namespace
}  // namespace quillbook::reliability
