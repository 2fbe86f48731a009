// Writing a Markdown file's pages: paths, stdout lines, files and failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "markdown/markdown.hpp"
#include "site/menu.hpp"
#include "site/page_renderer.hpp"
#include "site_fixture.hpp"

namespace quillbook {
namespace {

namespace fs = std::filesystem;
using site_test::F;
using site_test::ReadAll;
using site_test::V;

// Runs each test inside a fresh temporary folder, so "./public" is relative to it.
class GeneratePage : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing temporary folder ends the set-up here, before the working directory is touched.
    ASSERT_FALSE(dir_.path().empty());
    old_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // TearDown runs before the fixture's members are destroyed, so the process has left the folder
  // by the time dir_ goes away.
  void TearDown() override { fs::current_path(old_); }

  // Renders `file` with a menu of `files`; returns the stdout text.
  std::string Generate(const File& file, const std::vector<File>& files, Status& status,
                       const std::string& out = "./public") {
    // The menu and the renderer are kept in the fixture, not in locals, because Expected() renders
    // with the same renderer after this call has returned.
    menu_ = GenerateMenu(files);
    auto r = PageRenderer::Create(menu_);
    EXPECT_TRUE(r.has_value());
    renderer_.emplace(std::move(*r));
    ::testing::internal::CaptureStdout();
    status = GenerateHTMLPageForMarkedown(file, menu_, out, *renderer_);
    // Text still waiting in stdio's buffer has to reach the capture before the capture is read.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  // Generate() must have run first, since renderer_ is empty until then. The page is rendered in
  // memory and compared with the file on disk; a failed rendering is reported and gives an empty
  // string.
  std::string Expected(const File& file, std::size_t i) {
    auto page = renderer_->RenderPage(file, i);
    EXPECT_TRUE(page.has_value());
    return page.value_or("");
  }

  site_test::TempDir dir_;
  fs::path old_;
  MenuItem menu_;
  std::optional<PageRenderer> renderer_;
};

TEST_F(GeneratePage, TopLevelFileGetsTheDoubleSlash) {
  // Home.md lies in no folder, so its page folder is "./public/" and joining the name adds a
  // second slash. The file system treats the doubled slash as one, which is why the page is read
  // back as public/Home_H.html.
  const std::vector<File> files = {F("Home.md", {V("# Home", "H")})};
  Status st;
  const std::string lines = Generate(files[0], files, st);
  ASSERT_TRUE(st.has_value()) << st.error().text();
  EXPECT_EQ(lines, "./public//Home_H.html\n");
  EXPECT_EQ(ReadAll("public/Home_H.html"), Expected(files[0], 0));
}

TEST_F(GeneratePage, EveryVersionOldestFirst) {
  const std::vector<File> files = {
      F("docs/setup.md", {V("one", "A", "a", "m-one"), V("two", "B", "b", "m-two"), V("three", "C", "c", "m-three")})};
  Status st;
  const std::string lines = Generate(files[0], files, st);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(lines, "./public/docs/setup_A.html\n./public/docs/setup_B.html\n./public/docs/setup_C.html\n");
  const char* hashes[] = {"A", "B", "C"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string page = ReadAll(std::string("public/docs/setup_") + hashes[i] + ".html");
    EXPECT_EQ(page, Expected(files[0], i));
    const auto one = page.find("<b>m-one</b>"), two = page.find("<b>m-two</b>"), three = page.find("<b>m-three</b>");
    // Checking the last position is enough: find gives npos, the largest value, for a missing
    // text, so a missing m-one or m-two makes one of the two comparisons below fail.
    ASSERT_NE(three, std::string::npos);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
  }
}

TEST_F(GeneratePage, ALaterVersionWithTheSameHashReplacesThePage) {
  // Both versions carry the hash S and so share one path. The page is written twice, oldest first,
  // and the file ends up holding version 1, the second in the list.
  const std::vector<File> files = {F("x.md", {V("title: First\n---\n", "S"), V("title: Second\n---\n", "S")})};
  Status st;
  EXPECT_EQ(Generate(files[0], files, st), "./public//x_S.html\n./public//x_S.html\n");
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(ReadAll("public/x_S.html"), Expected(files[0], 1));
}

TEST_F(GeneratePage, AnOlderLongerPageIsTruncated) {
  const std::vector<File> files = {F("Home.md", {V("short", "H")})};
  fs::create_directories("public");
  // The unnamed stream closes at the end of this statement, so the 100000 bytes are on disk before
  // the page is written. Without truncation a tail of x would remain after the new page and the
  // comparison would fail.
  std::ofstream("public/Home_H.html") << std::string(100000, 'x');
  Status st;
  Generate(files[0], files, st);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(ReadAll("public/Home_H.html"), Expected(files[0], 0));
}

TEST_F(GeneratePage, NonMarkdownFilesAreRefusedAfterTheFolderIsMade) {
  // The ending must be exactly ".md": upper case and the long form ".markdown" are refused as
  // well.
  for (const char* name : {"notes.MD", "notes.markdown", "logo.png", "README"}) {
    // The folder made for the previous name is removed, otherwise the check that it exists would
    // prove nothing for this one.
    fs::remove_all("public");
    const std::vector<File> files = {F(name, {V("text", "N")})};
    Status st;
    EXPECT_EQ(Generate(files[0], files, st), "");
    ASSERT_FALSE(st.has_value()) << name;
    EXPECT_TRUE(st.error().Is(ErrCantRenderNonMarktdownFile));
    EXPECT_EQ(st.error().text(), "Cant render non markdown files");
    EXPECT_TRUE(fs::is_directory("public"));
    EXPECT_TRUE(fs::is_empty("public"));
  }
}

TEST_F(GeneratePage, DeletedMarkdownFilesAreStillRendered) {
  // The deleted flag does not stop the writer: the line is printed and the page made as for a live
  // file.
  const std::vector<File> files = {F("old.md", {V("gone", "D")}, /*deleted=*/true)};
  Status st;
  EXPECT_EQ(Generate(files[0], files, st), "./public//old_D.html\n");
  ASSERT_TRUE(st.has_value());
  EXPECT_TRUE(fs::is_regular_file("public/old_D.html"));
}

TEST_F(GeneratePage, AnOpenFailureIsReturnedAsTheSystemSaysIt) {
  // With a regular file named public, opening anything beneath it fails. The path is printed
  // before the open, so the first version's line appears, and the second version is not tried.
  std::ofstream("public") << "a file where the folder should be";
  const std::vector<File> files = {F("a.md", {V("x", "H"), V("y", "I")})};
  Status st;
  EXPECT_EQ(Generate(files[0], files, st), "./public//a_H.html\n");
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().text(), "open ./public//a_H.html: not a directory");
}

TEST_F(GeneratePage, UnreadableContentEndsTheFileWithoutAPage) {
  Version broken;
  broken.Hash = "B";
  broken.blob = std::make_shared<site_test::BrokenBlob>();
  // The broken version stands between two good ones to show all three outcomes: A is written and
  // stays, B is announced but leaves no file, and C is neither announced nor written.
  const std::vector<File> files = {F("doc.md", {V("ok", "A"), broken, V("ok", "C")})};
  Status st;
  EXPECT_EQ(Generate(files[0], files, st), "./public//doc_A.html\n./public//doc_B.html\n");
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().text(), "read blob: object not found");  // the loader's error, unchanged
  EXPECT_TRUE(fs::is_regular_file("public/doc_A.html"));
  EXPECT_FALSE(fs::exists("public/doc_B.html"));
  EXPECT_FALSE(fs::exists("public/doc_C.html"));
}

TEST(PagePaths, JoinAsPlainText) {
  const File top = F("Home.md", {V("", "H")});
  const File nested = F("docs/setup.md", {V("", "H")});
  // The dot in the folder name must not be taken for the start of the ending; ".md" alone is
  // dropped from the path.
  const File noDot = F("release-1.2/notes.md", {V("", "H")});
  EXPECT_EQ(PageFolder("./public", top), "./public/");
  EXPECT_EQ(PagePath("./public", top, top.Versions[0]), "./public//Home_H.html");
  // The folder is the output path, a slash and the file's folders, with no tidying: "out/" and
  // "docs" give "out//docs". PagePath then adds another slash before the name, hence
  // "./public//Home_H.html" for a top-level file.
  EXPECT_EQ(PageFolder("out/", nested), "out//docs");
  EXPECT_EQ(PagePath("./public", nested, nested.Versions[0]), "./public/docs/setup_H.html");
  EXPECT_EQ(PagePath("p", noDot, noDot.Versions[0]), "p/release-1.2/notes_H.html");
}

}  // namespace
}  // namespace quillbook
