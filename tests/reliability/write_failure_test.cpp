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
bool IsTemp(const std::string& name) { return name == ".quillbook-tmp"; }
bool IsRecord(const std::string& name) { return name == ".quillbook-record"; }
bool IsCopy(const std::string& name) {
  return !IsPage(name) && !IsStylesheet(name) && !IsTemp(name) && !IsRecord(name);
}

// The names of the files and links below `out`, the record left out.
std::multiset<std::string> Present(const std::string& out) {
  std::multiset<std::string> names;
  for (const auto& [path, kind] : Listing(out)) {
    if (kind != "dir") names.insert(fs::path(path).filename().string());
  }
  return names;
}

// The names entries were put in place under, the temporary name and the record left out.
std::multiset<std::string> Placed(const FailingFileSystem& fs) {
  std::multiset<std::string> names;
  for (const std::string& name : fs.made()) {
    if (!IsTemp(name) && !IsRecord(name)) names.insert(name);
  }
  return names;
}

// Runs with one worker, so that no page is written ahead and the calls come in list order.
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

// Each entry is written under a temporary name and renamed into place, so a
// failure at any step leaves nothing at the entry's name, no temporary file,
// and everything put in place before; the next run takes the folder over.
TEST(WriteFailureTest, TheFailingWriteEndsTheRunAndLeavesWhatWasWritten) {
  struct Case {
    const char* what;
    FailingFileSystem::Rule rule;
    std::string head;  ///< the error text up to the failing path
    std::string tail;  ///< the error text after it
  };
  const Case cases[] = {
      {"first page rename", {Call::Rename, IsPage, 1, ENOSPC}, "rename ", ": no space left on device"},
      {"third page rename", {Call::Rename, IsPage, 3, EACCES}, "rename ", ": permission denied"},
      {"second file created", {Call::Create, IsTemp, 2, ENOSPC}, "open ", ": no space left on device"},
      {"third file written", {Call::Write, IsTemp, 3, EIO}, "write ", ": input/output error"},
      {"first copy rename",
       {Call::Rename, IsCopy, 1, EROFS},
       "cant create file page and copy content: rename ",
       ": read-only file system"},
      {"stylesheet rename", {Call::Rename, IsStylesheet, 1, ENOSPC}, "rename ", ": no space left on device"},
      {"the record", {Call::Write, IsRecord, 4, ENOSPC}, "write ", ": no space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeContent(dir / "content");
    const run::Settings options{dir / "content", dir / "out", true};
    FailingFileSystem fs(c.rule);
    const Status status = RunOneJob(options, fs);
    ASSERT_FALSE(status) << "the run succeeded although a write failed";
    ASSERT_FALSE(fs.failed().empty());
    const std::string& text = status.error().text();
    ASSERT_TRUE(text.starts_with(c.head + options.out + "/") && text.ends_with(c.tail)) << text;
    const std::string failing = text.substr(c.head.size(), text.size() - c.head.size() - c.tail.size());

    // Exactly what was put in place before the failure is there, nothing else.
    EXPECT_EQ(Present(options.out), Placed(fs));
    if (!IsRecord(fs.failed())) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(failing))) << failing;
    }
    EXPECT_FALSE(fs::exists(options.out + "/.quillbook-tmp"));
    if (!IsStylesheet(fs.failed())) {
      EXPECT_FALSE(fs::exists(options.out + "/output.css"));
    }
    const Status again = run::action(options);
    EXPECT_TRUE(again) << again.error().text();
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
    const std::string tail = ": input/output error";
    ASSERT_TRUE(text.starts_with("symlink ./") && text.ends_with(tail)) << text;
    const std::size_t space = text.find(' ', 8);
    const std::string target = text.substr(8, space - 8);
    const std::string link = text.substr(space + 1, text.size() - space - 1 - tail.size());
    EXPECT_TRUE(fs::is_regular_file(fs::path(link).parent_path() / target)) << link << " " << target;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(Present(options.out), Placed(fs));
    EXPECT_FALSE(fs::exists(options.out + "/output.css"));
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
  EXPECT_EQ(present, Placed(fs));
  // 5 pages and 5 page links, 3 copies and 3 copy links, the stylesheet, the
  // index page, the page of a missing address, search.js and the search
  // index's head, the words of five first letters, postings, field lengths
  // and 5 page records, and the changes page with its feed.
  EXPECT_EQ(present.size(), 35u);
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
    // The folder reader gives every file the hash "abc"; the failing file is not left behind.
    const std::string ext = c.big_name.ends_with(".md") ? ".html" : c.big_name.substr(c.big_name.find('.'));
    const std::string failing = name + "_abc" + ext;
    EXPECT_FALSE(fs::exists(dir / ("disk/out/" + failing)));
    EXPECT_FALSE(fs::exists(dir / "disk/out/.quillbook-tmp"));
    std::string want = c.error;
    want.replace(want.find('P'), 1, "disk/out//" + failing);
    EXPECT_EQ(LastLogLine(o.err), FatalLine(want));
    EXPECT_FALSE(fs::exists(dir / "disk/out/output.css"));
  }
}

}  // namespace
}  // namespace quillbook::reliability
