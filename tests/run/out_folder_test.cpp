// The checks made before the output folder is emptied, and the emptying itself.
#include "run/out_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "run/temp_dir.hpp"

namespace quillbook::run {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Runs the test body with `dir` as the working folder, then goes back.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(OutFolderTest, EmptyOptionsAreRefused) {
  EXPECT_TRUE(CheckPaths("content", "./public"));
  auto path = CheckPaths("", "./public");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().text(), "refusing to remove: empty --path value");
  auto out = CheckPaths("content", "");
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().text().starts_with("refusing to remove: empty --out value"));
}

TEST(OutFolderTest, PathsEndingInDot) {
  const std::pair<const char*, bool> cases[] = {
      {".", true},       {"./", false},       {"a/.", true},  {"/.", true},
      {"..", false},     {"a/..", false},     {"a.", false},  {"./public", false},
      {"public/.", true}, {"public/./", false},
  };
  for (const auto& [out, dot] : cases) EXPECT_EQ(EndsWithDot(out), dot) << out;
}

TEST(OutFolderTest, RefusesWhatWouldTakeTheContentAlong) {
  TempDir dir;
  InFolder here(dir.path());
  fs::create_directories("site/wiki");
  fs::create_directories("other");
  fs::create_directory_symlink("site", "alias");
  fs::create_directory_symlink("site/wiki", "wikilink");
  struct Case {
    const char* path;
    const char* out;
    const char* error;  // nullptr: removable
  };
  const Case cases[] = {
      {"site/wiki", "/", "refusing to remove /: it is the filesystem root"},
      {"site/wiki", "/..", "refusing to remove /..: it is the filesystem root"},
      {"site/wiki", "//", "refusing to remove //: it is the filesystem root"},
      {"site/wiki", "site/wiki", "refusing to remove site/wiki: it is the content folder site/wiki"},
      {"./site/wiki/", "site//wiki", "refusing to remove site//wiki: it is the content folder ./site/wiki/"},
      {"site/wiki", "site", "refusing to remove site: it holds the content folder site/wiki"},
      {"site/wiki", "..", "refusing to remove ..: it holds the content folder site/wiki"},
      {"site/wiki", "other/../site", "refusing to remove other/../site: it holds the content folder site/wiki"},
      {"wikilink", "site", "refusing to remove site: it holds the content folder wikilink"},
      {"site/wiki", "alias/", "refusing to remove alias/: it holds the content folder site/wiki"},
      // The content folder need not exist yet.
      {"site/new/wiki", "site/new", "refusing to remove site/new: it holds the content folder site/new/wiki"},
      {"site/wiki", "other", nullptr},
      {"site/wiki", "site/wiki/public", nullptr},
      {"site/wiki", "site/wik", nullptr},
      // A link is removed as a link; its target stays.
      {"site/wiki", "alias", nullptr},
      {"site/wiki", "wikilink", nullptr},
  };
  for (const Case& c : cases) {
    auto ok = CheckRemovable(c.path, c.out);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << c.path << " " << c.out << ": " << ok.error().text();
    } else {
      ASSERT_FALSE(ok) << c.path << " " << c.out;
      EXPECT_EQ(ok.error().text(), c.error);
    }
  }
}

TEST(OutFolderTest, ResetRemovesTheFolderButNotThroughLinks) {
  TempDir dir;
  InFolder here(dir.path());
  WriteAll("content/page.md", "keep");
  WriteAll("public/deep/er/file.txt", "old");
  fs::create_directory_symlink("../../content", "public/deep/content");
  ASSERT_TRUE(ResetOutFolder("content", "public"));
  EXPECT_FALSE(fs::exists("public"));
  EXPECT_EQ(ReadAll("content/page.md"), "keep");

  // "." and paths ending in "/." stay as they are.
  WriteAll("public/file.txt", "old");
  ASSERT_TRUE(ResetOutFolder("content", "public/."));
  EXPECT_EQ(ReadAll("public/file.txt"), "old");

  // Nothing there: nothing to do.
  EXPECT_TRUE(ResetOutFolder("content", "missing"));

  // Refused: the content stays.
  EXPECT_FALSE(ResetOutFolder("content", "content"));
  EXPECT_EQ(ReadAll("content/page.md"), "keep");
}

}  // namespace
}  // namespace quillbook::run
