// Path accessors of File and the Markdown test.
#include <gtest/gtest.h>

#include "model/file.hpp"
#include "support/records.hpp"

namespace quillbook {
namespace {

// One path and what each File accessor must give for it. The views point at string literals, which
// live as long as the program, so rows can stay in a namespace-scope table.
struct PathCase {
  std::string_view name;
  std::string_view extension;
  std::string_view folder;
  // The folder cut at each "/". A file at the top gives one empty element, not an empty list, just
  // as cutting "" would.
  std::vector<std::string_view> folders;
  std::string_view base;  // GetName
};

const PathCase kPathCases[] = {
    {"README.md", "md", "", {""}, "README"},
    {"docs/setup/install.md", "md", "docs/setup", {"docs", "setup"}, "install"},
    {"img/logo.small.png", "png", "img", {"img"}, "logo.small"},
    {"archive.tar.gz", "gz", "", {""}, "archive.tar"},
    {".gitignore", "gitignore", "", {""}, ""},
    {"docs/.env", "env", "docs", {"docs"}, ""},
    {"notes/list.", "", "notes", {"notes"}, "list"},
    {"guide/intro.md", "md", "guide", {"guide"}, "intro"},
    {"guide.old/intro.md", "md", "guide.old", {"guide.old"}, "intro"},
    // A base name without ".": GetName gives the whole base name, and there
    // is no extension, whatever "." the folders hold.
    {"LICENSE", "", "", {""}, "LICENSE"},
    {"release-1.2/notes", "", "release-1.2", {"release-1.2"}, "notes"},
    {"a/b.c/Makefile", "", "a/b.c", {"a", "b.c"}, "Makefile"},
    // Folder elements are cut at every "/", empty ones included.
    {"a//b.md", "md", "a/", {"a", ""}, "b"},
    {"/top.md", "md", "", {""}, "top"},
    {"a/", "", "a", {"a"}, ""},
    {"\xe6\x96\x87\xe6\xa1\xa3/\xe7\xac\x94\xe8\xae\xb0.md",
     "md",
     "\xe6\x96\x87\xe6\xa1\xa3",
     {"\xe6\x96\x87\xe6\xa1\xa3"},
     "\xe7\xac\x94\xe8\xae\xb0"},
};

TEST(File, PathAccessors) {
  for (const PathCase& c : kPathCases) {
    File f;
    f.Name = std::string(c.name);
    // EXPECT failures don't stop the loop, so the trace tells which path a failure belongs to.
    SCOPED_TRACE(f.Name);
    EXPECT_EQ(f.GetExtension(), c.extension);
    EXPECT_EQ(f.GetFolder(), c.folder);
    EXPECT_EQ(f.GetFolders(), c.folders);
    EXPECT_EQ(f.GetName(), c.base);
  }
}

// The test looks at the last extension byte for byte: "a.MD" fails on case, "a.md " on the
// trailing blank, and "x.md/y" because its "." belongs to the folder. ".md" passes although its
// base name is empty.
TEST(File, MarkdownTestIsExactlyMd) {
  const struct {
    std::string_view name;
    bool markdown;
  } cases[] = {
      {"a.md", true},        {"docs/a.b.md", true}, {".md", true},       {"a.MD", false},   {"a.Md", false},
      {"a.markdown", false}, {"md", false},         {"a.md.txt", false}, {"x.md/y", false}, {"a.md ", false},
  };
  for (const auto& c : cases) {
    File f;
    f.Name = std::string(c.name);
    EXPECT_EQ(f.IsMarkdown(), c.markdown) << c.name;
  }
}

// Versions run from oldest to newest, so the last of the three contents is the current one; "h3"
// is the hash the helper gives it.
TEST(File, LastVersionIsTheNewest) {
  const File f = testing::MakeFileWith("a.md", {"one", "two", "three"});
  const Version last = f.GetLastVersion();
  EXPECT_EQ(last.Hash, "h3");
  EXPECT_EQ(last.content(), "three");
}

}  // namespace
}  // namespace quillbook
