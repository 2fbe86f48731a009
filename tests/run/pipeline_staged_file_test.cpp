// Files written ahead and named later: what the name shows, and what a file
// that is never named leaves behind (nothing).
#include "run/staged_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "run/temp_dir.hpp"

namespace quillbook::run {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Counts the direct entries of dir, with files, folders and links each counting as one; contents
// of subfolders are not included.
std::size_t Entries(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(StagedFile, LinkedFileHoldsTheBytesWithTheModeLessTheUmask) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  // The first part is 12 bytes with a zero byte in the middle, and the length keeps what follows
  // it. With the filler the file has 300012 bytes, so a write cut short would show.
  const std::string bytes = std::string("page \0 bytes", 12) + std::string(300000, 'x');
  StagedFile staged = StagedFile::Write(dir.path(), bytes, 0666);
  if (!staged) GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
  // The one entry is "sub", made above.
  EXPECT_EQ(Entries(dir.path()), 1u) << "nothing is named before Link";
  ASSERT_TRUE(staged.Link(dir / "sub/p.html"));
  // A successful Link uses the object up, and it then tests as empty.
  EXPECT_FALSE(staged);
  EXPECT_EQ(ReadAll(dir / "sub/p.html"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "sub/p.html").c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022, 0666 becomes 0644. The wider 07777 also catches stray set-id and sticky
  // bits.
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  EXPECT_EQ(st.st_nlink, 1u);
}

TEST(StagedFile, NamesThatCannotBeGivenLeaveEverythingAsItWas) {
  struct Case {
    std::string name;
    std::string path;  // relative to the folder
  };
  // Link must not replace an existing file and must not create folders.
  const Case cases[] = {
      {"the name is taken", "taken.html"},
      {"the folder is missing", "missing/p.html"},
      {"a file stands where the folder should be", "taken.html/p.html"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteAll(dir / "taken.html", "old");
    StagedFile staged = StagedFile::Write(dir.path(), "new", 0666);
    if (!staged) GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
    EXPECT_FALSE(staged.Link(dir / c.path)) << c.name;
    EXPECT_EQ(ReadAll(dir / "taken.html"), "old") << c.name;
    // The one entry is taken.html, so the failed Link left no second name behind.
    EXPECT_EQ(Entries(dir.path()), 1u) << c.name;
  }
}

TEST(StagedFile, UnlinkedOrUnwritableFilesLeaveNothing) {
  TempDir dir;
  {
    StagedFile dropped = StagedFile::Write(dir.path(), "bytes", 0666);
    // The move empties the source. The bytes now belong to "moved", which is destroyed at the end
    // of this block without a name.
    StagedFile moved = std::move(dropped);
    EXPECT_FALSE(dropped);
  }
  EXPECT_EQ(Entries(dir.path()), 0u);
  // A failed Write is reported by an empty object, and calling Link on an empty object just
  // returns false.
  EXPECT_FALSE(StagedFile::Write(dir / "missing", "bytes", 0666));
  StagedFile none;
  EXPECT_FALSE(none.Link(dir / "p.html"));
  EXPECT_FALSE(fs::exists(dir / "p.html"));
}

}  // namespace
}  // namespace quillbook::run
