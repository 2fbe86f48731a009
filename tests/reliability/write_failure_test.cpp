// Writes that fail: through the output writer's test hook (a chosen call fails
// with a chosen errno) and for real on a tiny full tmpfs. The run must stop at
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
#include "site/output_tree.hpp"

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;
using site::Op;

// `path` relative to `root`, with doubled slashes and "./" folded away.
std::string Relative(const std::string& path, const std::string& root) {
  return fs::path(path).lexically_normal().lexically_relative(fs::path(root).lexically_normal()).string();
}

bool IsPage(const std::string& path) { return path.ends_with(".html"); }
bool IsStylesheet(const std::string& path) { return path.ends_with("/output.css"); }
bool IsCopy(const std::string& path) { return !IsPage(path) && !IsStylesheet(path); }

// Installs a hook for one test and removes it afterwards; records every call
// that went ahead.
class HookScope {
 public:
  /// `fail(op, path)` gives the errno for the call, 0 to let it go ahead.
  explicit HookScope(std::function<int(Op, const std::string&)> fail) : fail_(std::move(fail)) {
    site::SetFailureHook([this](Op op, const std::string& path) {
      const int err = fail_(op, path);
      if (err == 0 && op != Op::Write) made_.insert(path);
      if (err != 0) failed_path_ = path;
      return err;
    });
  }
  ~HookScope() { site::SetFailureHook(nullptr); }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;

  const std::set<std::string>& made() const { return made_; }  ///< files opened and links made
  const std::string& failed_path() const { return failed_path_; }

 private:
  std::function<int(Op, const std::string&)> fail_;
  std::set<std::string> made_;
  std::string failed_path_;
};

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

// Counts calls that match `pick` and fails the `nth` one (1-based) with `err`.
std::function<int(Op, const std::string&)> FailNth(std::function<bool(Op, const std::string&)> pick, int nth, int err) {
  auto seen = std::make_shared<int>(0);
  return [=](Op op, const std::string& path) { return pick(op, path) && ++*seen == nth ? err : 0; };
}

TEST(WriteFailureTest, TheFailingWriteEndsTheRunAndLeavesWhatWasWritten) {
  struct Case {
    const char* what;
    std::function<bool(Op, const std::string&)> pick;
    int nth;
    int err;
    std::string text;   ///< the error text with P for the failing path
    bool leaves_empty;  ///< the failing file was opened and stays, empty
  };
  const Case cases[] = {
      {"first page open", [](Op op, const std::string& p) { return op == Op::Open && IsPage(p); }, 1, ENOSPC,
       "open P: no space left on device", false},
      {"third page open", [](Op op, const std::string& p) { return op == Op::Open && IsPage(p); }, 3, EACCES,
       "open P: permission denied", false},
      {"second page write", [](Op op, const std::string& p) { return op == Op::Write && IsPage(p); }, 2, EIO,
       "write P: input/output error", true},
      {"first copy open", [](Op op, const std::string& p) { return op == Op::Open && IsCopy(p); }, 1, EROFS,
       "cant create file page and copy content: open P: read-only file system", false},
      {"second copy write", [](Op op, const std::string& p) { return op == Op::Write && IsCopy(p); }, 2, EDQUOT,
       "cant create file page and copy content: write P: disk quota exceeded", true},
      {"stylesheet open", [](Op op, const std::string& p) { return op == Op::Open && IsStylesheet(p); }, 1, ENOSPC,
       "open P: no space left on device", false},
      {"stylesheet write", [](Op op, const std::string& p) { return op == Op::Write && IsStylesheet(p); }, 1, ENOSPC,
       "write P: no space left on device", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeContent(dir / "content");
    const run::Settings options{dir / "content", dir / "out", true};
    HookScope hook(FailNth(c.pick, c.nth, c.err));
    const Status status = run::action(options);
    ASSERT_FALSE(status) << "the run succeeded although a write failed";
    ASSERT_FALSE(hook.failed_path().empty());
    std::string want = c.text;
    want.replace(want.find('P'), 1, hook.failed_path());
    EXPECT_EQ(status.error().text(), want);

    // Exactly what was made before the failure is there, nothing else.
    std::set<std::string> made;
    for (const std::string& p : hook.made()) made.insert(Relative(p, options.out));
    std::set<std::string> present;
    for (const auto& [path, kind] : Listing(options.out)) {
      if (kind != "dir") present.insert(path);
    }
    EXPECT_EQ(present, made);
    const std::string failed = Relative(hook.failed_path(), options.out);
    EXPECT_EQ(present.count(failed), c.leaves_empty ? 1u : 0u);
    if (c.leaves_empty) {
      EXPECT_EQ(fs::file_size(options.out + "/" + failed), 0u);
    }
    if (!IsStylesheet(hook.failed_path())) {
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
    HookScope hook(FailNth([](Op op, const std::string&) { return op == Op::Symlink; }, nth, EIO));
    const Status status = run::action(options);
    ASSERT_FALSE(status);
    const std::string link = hook.failed_path();
    // "symlink <target> <link>: <reason>", the target naming the latest version
    // written just before, in the link's folder.
    const std::string& text = status.error().text();
    const std::string tail = " " + link + ": input/output error";
    ASSERT_TRUE(text.starts_with("symlink ./") && text.ends_with(tail)) << text;
    const std::string target = text.substr(8, text.size() - tail.size() - 8);
    EXPECT_TRUE(fs::is_regular_file(fs::path(link).parent_path() / target)) << target;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    std::set<std::string> made, present;
    for (const std::string& p : hook.made()) made.insert(Relative(p, options.out));
    for (const auto& [path, kind] : Listing(options.out)) {
      if (kind != "dir") present.insert(path);
    }
    EXPECT_EQ(present, made);
    EXPECT_EQ(present.count("output.css"), 0u);
  }
}

// Without a hook nothing fails, and every call goes ahead: the seam changes nothing.
TEST(WriteFailureTest, WithoutFailuresTheRunWritesEverything) {
  TempDir dir;
  MakeContent(dir / "content");
  const run::Settings options{dir / "content", dir / "out", true};
  HookScope hook([](Op, const std::string&) { return 0; });
  ASSERT_TRUE(run::action(options));
  std::set<std::string> made, present;
  for (const std::string& p : hook.made()) made.insert(Relative(p, options.out));
  for (const auto& [path, kind] : Listing(options.out)) {
    if (kind != "dir") present.insert(path);
  }
  EXPECT_EQ(present, made);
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
