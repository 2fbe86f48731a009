// The copier: output names of copied files and the bytes written per version.
#include "site/copier.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "run/temp_dir.hpp"

namespace quillbook {
namespace {

using testing::ReadAll;
using testing::TempDir;

// A blob whose loading always fails, as a damaged object store would.
class BrokenBlob final : public Blob {
 public:
  Result<Bytes> Read() const override { return Fail("object not found"); }
};

// The bytes sit in a MemoryBlob behind a shared pointer, which lets a test swap the blob for
// another kind, as the failure test does with BrokenBlob.
Version V(std::string hash, std::string bytes) {
  Version v;
  v.Hash = std::move(hash);
  v.blob = std::make_shared<MemoryBlob>(std::move(bytes));
  return v;
}

File F(std::string name, std::vector<Version> versions) {
  File f;
  f.Name = std::move(name);
  f.Versions = std::move(versions);
  return f;
}

TEST(CopyNamesTest, NamesOfCopiesAndLinks) {
  // The hash goes in front of the last "." of the base name: "img/logo.small.png" loses its
  // folder, splits into "logo.small" and ".png", and gives "logo.small_H.png". When that "." comes
  // first, as in ".gitignore", the part before it is empty and the copy is "_H.gitignore".
  struct Case {
    const char* name;
    const char* copy;  // for the hash H
    const char* link;
  };
  const Case cases[] = {
      {"img/logo.png", "logo_H.png", "logo.png"},
      {"img/logo.small.png", "logo.small_H.png", "logo.small.png"},
      {"archive.tar.gz", "archive.tar_H.gz", "archive.tar.gz"},
      {".gitignore", "_H.gitignore", ".gitignore"},
      {"docs/.env", "_H.env", ".env"},
      {"notes/list.", "list_H.", "list."},
      {"README.MD", "README_H.MD", "README.MD"},
      // A base name without a "." keeps its whole name and gets no extension,
      // also when a folder name holds a ".".
      {"LICENSE", "LICENSE_H", "LICENSE"},
      {"release-1.2/notes", "notes_H", "notes"},
      {"a.b/c.d/Makefile", "Makefile_H", "Makefile"},
  };
  for (const Case& c : cases) {
    const File file = F(c.name, {V("H", "")});
    const CopyNames names = CopyNames::Of(file);
    EXPECT_EQ(names.Copy("H"), c.copy) << c.name;
    EXPECT_EQ(names.Link(), c.link) << c.name;
  }
}

TEST(CopierTest, WritesEveryVersionByteForByte) {
  TempDir dir;
  const std::string out = dir / "public";
  // The length is spelled out because the data holds a zero byte. Built from the literal alone,
  // the string would stop after 8 bytes and lose the last two.
  const std::string binary("\x89PNG\r\n\x1a\n\0\xff", 10);
  // "public" does not exist yet, so success also means that the output folder and "img" below it
  // were made.
  ASSERT_TRUE(CreateFilePageAndCopyContent(F("img/logo.png", {V("H1", binary), V("H2", "second")}), out));
  EXPECT_EQ(ReadAll(out + "/img/logo_H1.png"), binary);
  EXPECT_EQ(ReadAll(out + "/img/logo_H2.png"), "second");
  struct stat st;
  ASSERT_EQ(::stat((out + "/img/logo_H1.png").c_str(), &st), 0);
  // The umask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The expected mode follows the umask of the test run: 022 leaves 0644, 077 leaves 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
}

TEST(CopierTest, PlacesFilesByTheirNames) {
  struct Case {
    const char* name;
    // The order matters: the first name is checked against the bytes of H1, the second against
    // those of H2.
    std::vector<const char*> written;  // below the output folder
  };
  const Case cases[] = {
      {"favicon.ico", {"favicon_H1.ico", "favicon_H2.ico"}},
      {"archive.tar.gz", {"archive.tar_H1.gz", "archive.tar_H2.gz"}},
      {"LICENSE", {"LICENSE_H1", "LICENSE_H2"}},
      {"release-1.2/notes", {"release-1.2/notes_H1", "release-1.2/notes_H2"}},
      {"deep/er/still/data.bin", {"deep/er/still/data_H1.bin", "deep/er/still/data_H2.bin"}},
  };
  for (const Case& c : cases) {
    // A fresh folder per case keeps files of earlier cases out of the count below.
    TempDir dir;
    ASSERT_TRUE(CreateFilePageAndCopyContent(F(c.name, {V("H1", "one"), V("H2", "two")}), dir.path())) << c.name;
    std::size_t count = 0;
    // Folders add 0 and regular files add 1, so a stray extra file makes the count differ from the
    // list.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      count += entry.is_regular_file();
    EXPECT_EQ(count, c.written.size()) << c.name;
    EXPECT_EQ(ReadAll(dir / c.written[0]), "one") << c.name;
    EXPECT_EQ(ReadAll(dir / c.written[1]), "two") << c.name;
  }
}

TEST(CopierTest, MarkdownIsLeftAlone) {
  TempDir dir;
  const std::string out = dir / "public";
  EXPECT_TRUE(CreateFilePageAndCopyContent(F("docs/a.md", {V("H1", "# a")}), out));
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CopierTest, SameHashLaterWinsAndEmptyStaysEmpty) {
  TempDir dir;
  // Both versions map to a_H.txt. The second is shorter, so a file that was overwritten without
  // being cut to length would still show the tail of the first.
  ASSERT_TRUE(CreateFilePageAndCopyContent(F("a.txt", {V("H", "first, longer"), V("H", "2nd")}), dir.path()));
  EXPECT_EQ(ReadAll(dir / "a_H.txt"), "2nd");
  ASSERT_TRUE(CreateFilePageAndCopyContent(F("b.txt", {V("E", "")}), dir.path()));
  // An empty version must still produce a file, so its existence is checked apart from its size.
  EXPECT_TRUE(std::filesystem::exists(dir / "b_E.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir / "b_E.txt"), 0u);
}

TEST(CopierTest, FirstFailureEndsTheFileAndKeepsEarlierCopies) {
  TempDir dir;
  Version broken = V("H2", "");
  broken.blob = std::make_shared<BrokenBlob>();
  auto loaded = CreateFilePageAndCopyContent(F("x/a.bin", {V("H1", "ok"), broken, V("H3", "later")}), dir.path());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().text(), "object not found");
  // Versions are handled in order: H1 was written before the failure and stays, while H3 comes
  // after it and is not reached.
  EXPECT_EQ(ReadAll(dir / "x/a_H1.bin"), "ok");
  EXPECT_FALSE(std::filesystem::exists(dir / "x/a_H3.bin"));

  // A plain file where the folder should be: the folder cannot be made and the open fails.
  testing::WriteAll(dir / "blocked", "");
  auto written = CreateFilePageAndCopyContent(F("blocked/b.bin", {V("H1", "x")}), dir.path());
  ASSERT_FALSE(written);
  // The message names the step, the full path and the system's reason in lower case.
  EXPECT_EQ(written.error().text(), "open " + dir.path() + "/blocked/b_H1.bin: not a directory");
}

}  // namespace
}  // namespace quillbook
