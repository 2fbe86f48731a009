// The writing steps: page lines and pages, copies byte for byte, latest links,
// the stylesheet, and what each failure reads like.
#include "site/publisher.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "site/menu.hpp"
#include "site/stylesheet.hpp"
#include "site_fixture.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::site {
namespace {

namespace fs = std::filesystem;
using testing::MakeFile;
using testing::MakeVersion;
using testing::ReadAll;

// A run's writer in a fresh temporary folder, "./public" relative to it.
class PublisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    old_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // Runs before the fixture destroys dir_, so the process no longer stands in the temporary folder
  // when that happens.
  void TearDown() override { fs::current_path(old_); }

  // Writes every version of every file (pages or copies, then the latest
  // link) as a run does, optionally staging pages; returns the standard output.
  // With a `program` key, pages carry their keys as a run's do.
  std::string Publish(const std::vector<File>& files, Status& status, bool stage = false, Digest program = {}) {
    // Menu and renderer stay in the fixture because tests use them after the run: menu_ for
    // WriteIndexPage, renderer_ for Expected and for a second Publisher.
    menu_ = GenerateMenu(files);
    auto r = PageRenderer::Create(menu_, nullptr, program);
    EXPECT_TRUE(r.has_value());
    renderer_.emplace(std::move(*r));
    fs::create_directories(out_);
    OutputTree tree = site_test::OpenTree(out_);
    Publisher publisher(tree, *renderer_, out_);
    ::testing::internal::CaptureStdout();
    // Callers reuse one Status over several runs; an error left from the run before would stop the
    // loop below at the first version.
    status = {};
    for (const File& file : files) {
      // The status is tested before each version, so the first failure ends the file: with
      // versions A, broken, C the last is not tried.
      for (std::size_t v = 0; status && v < file.Versions.size(); ++v) {
        const Digest key = PageRenderer::PageKey(renderer_->FileKey(file), v);
        status = file.IsMarkdown() ? publisher.WritePage(file, v, publisher.MakePage(file, v, stage, false, key))
                                   : publisher.WriteCopy(file, v);
      }
      if (!status) break;
      // Reached only when the file's versions were all written, so a file that failed halfway gets
      // no latest link.
      status = publisher.MakeLatestLink(file);
      if (!status) break;
    }
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  // Renders afresh with the last run's renderer, so call it after Publish and with a file of that
  // run: the menu is part of the page. A failed render is reported and compares as an empty
  // string.
  std::string Expected(const File& file, std::size_t i) {
    auto page = renderer_->RenderPage(file, i);
    EXPECT_TRUE(page.has_value());
    return page.value_or("");
  }

  testing::TempDir dir_;
  fs::path old_;
  std::string out_ = "./public";
  MenuItem menu_;
  std::optional<PageRenderer> renderer_;
};

TEST_F(PublisherTest, PagesOfEveryVersionOldestFirstStagedOrNot) {
  for (const bool stage : {false, true}) {
    SCOPED_TRACE(stage);
    fs::remove_all("public");
    const std::vector<File> files = {
        MakeFile("Home.md", {MakeVersion("# Home", "H")}),
        MakeFile("docs/setup.md", {MakeVersion("one", "A", "a", "m-one"), MakeVersion("two", "B", "b", "m-two"),
                                   MakeVersion("three", "C", "c", "m-three")}),
        MakeFile("old.md", {MakeVersion("gone", "D")}, /*deleted=*/true)};
    Status st;
    // Lines follow the list of files and, within a file, the order of its versions. A file at the
    // top has an empty folder part, which leaves two slashes: "./public//Home_H.html" against
    // "./public/docs/setup_A.html".
    EXPECT_EQ(Publish(files, st, stage),
              "./public//Home_H.html\n./public/docs/setup_A.html\n./public/docs/setup_B.html\n"
              "./public/docs/setup_C.html\n./public//old_D.html\n");
    ASSERT_TRUE(st.has_value()) << st.error().text();
    EXPECT_EQ(ReadAll("public/Home_H.html"), Expected(files[0], 0));
    const char* hashes[] = {"A", "B", "C"};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(ReadAll(std::string("public/docs/setup_") + hashes[i] + ".html"), Expected(files[1], i));
    }
    // The target is relative to the link's own folder and names the last version in the list, C of
    // A, B, C.
    EXPECT_EQ(fs::read_symlink("public/docs/setup.html"), "./setup_C.html");
    EXPECT_EQ(fs::read_symlink("public/Home.html"), "./Home_H.html");
    EXPECT_TRUE(fs::is_regular_file("public/old_D.html"));
  }
}

TEST_F(PublisherTest, CopiesEveryVersionByteForByte) {
  // The length is given because the data holds a zero byte: built from the literal alone, the
  // string would end after eight bytes instead of ten.
  const std::string binary("\x89PNG\r\n\x1a\n\0\xff", 10);
  // The second file checks that the dot in a folder's name is not taken for the start of an
  // extension: its copy is "release-1.2/notes_H1", with the hash at the very end.
  const std::vector<File> files = {MakeFile("img/logo.png", {MakeVersion(binary, "H1"), MakeVersion("second", "H2")}),
                                   MakeFile("release-1.2/notes", {MakeVersion("one", "H1")}),
                                   MakeFile("b.txt", {MakeVersion("", "E")})};
  Status st;
  EXPECT_EQ(Publish(files, st), "") << "copies print no line";
  ASSERT_TRUE(st.has_value()) << st.error().text();
  EXPECT_EQ(ReadAll("public/img/logo_H1.png"), binary);
  EXPECT_EQ(ReadAll("public/img/logo_H2.png"), "second");
  EXPECT_EQ(fs::read_symlink("public/img/logo.png"), "./logo_H2.png");
  EXPECT_EQ(ReadAll("public/release-1.2/notes_H1"), "one");
  EXPECT_EQ(fs::file_size("public/b_E.txt"), 0u);
  struct stat st_ {};
  ASSERT_EQ(::stat("public/img/logo_H1.png", &st_), 0);
  // The mask can be read only by setting it, so it is set to zero and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The mode expected is 0644 less the process's mask: 022 leaves 0644, 077 leaves 0600. The 0777
  // drops the bits for the file's type.
  EXPECT_EQ(st_.st_mode & 0777, 0644u & ~mask);
}

TEST_F(PublisherTest, FailuresEndTheFileWithTheirCause) {
  // A version with a hash but a blob that cannot be read. The cases put it between two good ones,
  // to show that the earlier file stays and the later one is not tried.
  Version broken;
  broken.Hash = "B";
  broken.blob = std::make_shared<site_test::BrokenBlob>();
  struct Case {
    const char* what;
    std::vector<File> files;
    // The expected output. A page's line appears even when its version cannot be read or its name
    // is taken; copies print none.
    std::string lines;
    // The whole text of the error. Copies put "cant create file page and copy content: " before
    // the cause, while pages pass the cause on as it is.
    std::string error;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"unreadable page",
       {MakeFile("doc.md", {MakeVersion("ok", "A"), broken, MakeVersion("ok", "C")})},
       "./public//doc_A.html\n./public//doc_B.html\n",
       "read blob: object not found",  // the loader's, unchanged
       {"doc_A.html"},
       {"doc_B.html", "doc_C.html", "doc.html"}},
      {"unreadable copy",
       {MakeFile("x/a.bin", {MakeVersion("ok", "H1"), broken, MakeVersion("later", "H3")})},
       "",
       "cant create file page and copy content: read blob: object not found",
       {"x/a_H1.bin"},
       {"x/a_B.bin", "x/a_H3.bin", "x/a.bin"}},
      {"two versions, one hash: never overwritten",
       {MakeFile("x.md", {MakeVersion("title: First\n---\n", "S"), MakeVersion("title: Second\n---\n", "S")})},
       "./public//x_S.html\n./public//x_S.html\n",
       "open ./public//x_S.html: file exists: x.md makes it twice",
       {"x_S.html"},
       {"x.html"}},
      {"a copy's name taken",
       {MakeFile("a.txt", {MakeVersion("first", "H"), MakeVersion("second", "H")})},
       "",
       "cant create file page and copy content: open ./public//a_H.txt: file exists: a.txt makes it twice",
       {"a_H.txt"},
       {"a.txt"}},
      {"a page and a copy claiming one link",
       {MakeFile("a.html", {MakeVersion("<p>", "abc")}), MakeFile("a.md", {MakeVersion("x", "abc")})},
       "./public//a_abc.html\n",
       "open ./public//a_abc.html: file exists: a.html and a.md both make a_abc.html",
       {"a_abc.html", "a.html"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("public");
    Status st;
    EXPECT_EQ(Publish(c.files, st), c.lines);
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().text(), c.error);
    // symlink_status looks at the entry itself, so a link whose target is missing counts as
    // present here, and would be caught by the absent list below.
    for (const auto& p : c.present) EXPECT_TRUE(fs::exists(fs::symlink_status("public/" + p))) << p;
    for (const auto& p : c.absent) EXPECT_FALSE(fs::exists(fs::symlink_status("public/" + p))) << p;
  }
  // Reads what the loop's last round left behind, so the case with a.html and a.md has to stay the
  // last one.
  EXPECT_EQ(ReadAll("public/a_abc.html"), "<p>") << "the copy stays as it was";
}

TEST_F(PublisherTest, AFileWhereAFolderShouldBe) {
  fs::create_directories("public");
  std::FILE* f = std::fopen("public/docs", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  Status st;
  EXPECT_EQ(Publish({MakeFile("docs/a.md", {MakeVersion("x", "H"), MakeVersion("y", "I")})}, st),
            "./public/docs/a_H.html\n");
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().text(), "open ./public/docs/a_H.html: not a directory");
  // Runs on the same tree, where "public/docs" is still a file. The same cause now comes with the
  // prefix that copies add.
  Publish({MakeFile("docs/b.bin", {MakeVersion("x", "H")})}, st);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().text(), "cant create file page and copy content: open ./public/docs/b_H.bin: not a directory");
}

// A rerun makes no page from the same inputs as the earlier run's page: its
// version is not even read, and the page keeps its inode. Another title in
// the menu makes every page again.
TEST_F(PublisherTest, ARerunMakesOnlyThePagesWhoseInputsChanged) {
  using site_test::CountingBlob;
  const Digest program{1, 2};
  const auto a1 = std::make_shared<CountingBlob>("title: A\n---\none", "a1");
  const auto a2 = std::make_shared<CountingBlob>("title: A\n---\ntwo", "a2");
  const auto b1 = std::make_shared<CountingBlob>("title: B\n---\nb", "b1");
  std::vector<File> files{MakeFile("a.md", {MakeVersion("", "H1"), MakeVersion("", "H2")}),
                          MakeFile("b.md", {MakeVersion("", "H1")})};
  files[0].Versions[0].blob = a1;
  files[0].Versions[1].blob = a2;
  for (const bool stage : {false, true}) {
    SCOPED_TRACE(stage);
    fs::remove_all("public");
    // The round before left a blob with the title "Bee" here; each round has to start from "B" for
    // the later title to be a change.
    files[1].Versions[0].blob = b1;
    Status st;
    Publish(files, st, stage, program);
    ASSERT_TRUE(st) << st.error().text();
    // lstat looks at the page's own entry, and 0 stands for a missing page. Reading the bytes
    // would not do: a page written anew with the same content looks the same, while its inode can
    // tell.
    const auto inode = [] {
      struct stat sb {};
      return ::lstat("public/a_H1.html", &sb) == 0 ? sb.st_ino : 0;
    };
    const auto first = inode();

    a1->reads = 0;
    Publish(files, st, stage, program);
    ASSERT_TRUE(st) << st.error().text();
    EXPECT_EQ(a1->reads, 0) << "the older version's page is not made again";
    EXPECT_EQ(inode(), first);

    // Only b.md changes, but its title stands in the menu and the menu is on the pages of a.md
    // too, so those must be made again.
    files[1].Versions[0].blob = std::make_shared<CountingBlob>("title: Bee\n---\nb", "b2");
    Publish(files, st, stage, program);
    ASSERT_TRUE(st) << st.error().text();
    EXPECT_EQ(a1->reads, 2);  // by its own page, and by the next version's for its changes
    // Comes after the count is checked, since rendering the page for the comparison may read the
    // blob again.
    EXPECT_EQ(ReadAll("public/a_H1.html"), Expected(files[0], 0));
    EXPECT_NE(ReadAll("public/a_H1.html").find("Bee"), std::string::npos);
  }
}

TEST_F(PublisherTest, TheStylesheetIsWrittenOnceAndNeverThroughALink) {
  Status st;
  Publish({}, st);
  OutputTree tree = site_test::OpenTree(out_);
  Publisher publisher(tree, *renderer_, out_);
  ASSERT_TRUE(publisher.WriteStylesheet());
  EXPECT_EQ(ReadAll("public/output.css"), std::string(OutputCss()));
  // The second call finds the name taken and must fail rather than overwrite it.
  auto again = publisher.WriteStylesheet();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "open ./public/output.css: file exists");
}

TEST_F(PublisherTest, TheIndexPageSendsTheReaderToTheFirstPageOfTheMenu) {
  Status st;
  // Zeta.md comes first in the list, but the menu puts the folder "my docs" before it, so the
  // target is the page in the folder.
  Publish({MakeFile("Zeta.md", {MakeVersion("z", "z1")}), MakeFile("my docs/a&b's.md", {MakeVersion("a", "a1")})}, st);
  ASSERT_TRUE(st);
  OutputTree tree = site_test::OpenTree(out_);
  Publisher publisher(tree, *renderer_, out_);
  ASSERT_TRUE(publisher.WriteIndexPage(menu_));
  const std::string page = ReadAll("public/index.html");
  // Relative, so the site works below any address; escaped for the attribute.
  const std::string href = "./my%20docs/a&amp;b%27s.html";
  // The quote in the name has to become %27, or it would end the url='...' value early; the space
  // becomes %20 and the ampersand &amp;.
  EXPECT_NE(page.find("<meta http-equiv=\"refresh\" content=\"0; url='" + href + "'\">"), std::string::npos) << page;
  EXPECT_NE(page.find("<a href=\"" + href + "\""), std::string::npos) << page;
  EXPECT_NE(page.find("<html lang=\"de\">"), std::string::npos);
  // A feed reader given the site's address finds the feed here.
  EXPECT_NE(page.find("<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Letzte \u00C4nderungen\" "
                      "href=\"/letzte-aenderungen.xml\">"),
            std::string::npos)
      << page;
  EXPECT_TRUE(fs::is_regular_file("public/my docs/a&b's.html"));  // where it leads
}

TEST_F(PublisherTest, NoIndexPageWithoutAPageInTheMenu) {
  Status st;
  Publish({MakeFile("logo.png", {MakeVersion("png", "p1")}), MakeFile("gone.md", {MakeVersion("x", "g1")}, true)}, st);
  ASSERT_TRUE(st);
  OutputTree tree = site_test::OpenTree(out_);
  Publisher publisher(tree, *renderer_, out_);
  // One file is no page and the other is deleted, so the menu is without a page. That counts as
  // success; the file is just not written.
  ASSERT_TRUE(publisher.WriteIndexPage(menu_));
  EXPECT_FALSE(fs::exists("public/index.html"));
}

// A server answers any missing address with this page, so no link in it
// may be relative: each one starts at the site's root or stays on the page.
TEST_F(PublisherTest, TheNotFoundPageHasTheMenuAndTheSearchWithLinksFromTheRoot) {
  Status st;
  Publish({MakeFile("Zeta.md", {MakeVersion("z", "z1")}), MakeFile("my docs/a&b's.md", {MakeVersion("a", "a1")})}, st);
  ASSERT_TRUE(st);
  OutputTree tree = site_test::OpenTree(out_);
  Publisher publisher(tree, *renderer_, out_);
  ASSERT_TRUE(publisher.WriteNotFoundPage());
  const std::string page = ReadAll("public/404.html");
  // The same encoding as on the index page, but starting with "/" where that one has "./".
  EXPECT_NE(page.find("<a href=\"/my%20docs/a&amp;b%27s.html\""), std::string::npos) << page;
  EXPECT_NE(page.find("<a href=\"/Zeta.html\""), std::string::npos) << page;
  EXPECT_NE(page.find("id=\"search-input\""), std::string::npos) << page;
  EXPECT_NE(page.find("<a href=\"/\" class=\"underline\">Zur Startseite</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("<title>Seite nicht gefunden – Mein Wiki</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<meta name=\"robots\" content=\"noindex\">"), std::string::npos) << page;
  EXPECT_EQ(page.find("rel=\"canonical\""), std::string::npos) << page;
  EXPECT_EQ(page.find("id=\"tabs\""), std::string::npos) << page;  // no version's views
  // The space before each name keeps longer attribute names such as "data-src" from matching.
  for (const std::string_view attr : {" href=\"", " src=\""}) {
    for (auto at = page.find(attr); at != std::string::npos; at = page.find(attr, at + 1)) {
      // The first character of the value: "/" starts a path from the root, "#" a place on the page
      // itself. An empty value would show its closing quote here and fail.
      const char first = page[at + attr.size()];
      EXPECT_TRUE(first == '/' || first == '#') << page.substr(at, 60);
    }
  }
}

TEST_F(PublisherTest, TheSearchFilesAreTheIndexAndTheLibrary) {
  Status st;
  Publish({}, st);
  OutputTree tree = site_test::OpenTree(out_);
  Publisher publisher(tree, *renderer_, out_);
  IndexBuilder index;
  index.Add("T", "/t.html", ExtractText("<p>word</p>"));
  ASSERT_TRUE(publisher.WriteSearch(index));
  const auto files = site_test::IndexFiles(index);
  // The files of words are named by code point, 116 for "t" and 119 for "word". With the head, one
  // page record, one block of lengths and one part of postings that makes six.
  EXPECT_EQ(files.size(), 6u);  // the head, one file of each kind, and words of two letters ("t", "word")
  for (const auto& [path, bytes] : files) EXPECT_EQ(ReadAll("public/" + path), bytes) << path;
  EXPECT_EQ(ReadAll("public/search.js"), SearchScript());
  EXPECT_EQ(fs::status("public/search.js").permissions() & fs::perms::others_write, fs::perms::none);
}

// The content's own file at the top wins: the run leaves that name alone.
TEST(TopFiles, YieldToTheContent) {
  // The flags say what the run still writes itself. A name counts by what it becomes at the top:
  // index.md claims index.html, docs/index.md does not. For the search, a file inside
  // "search-index" claims that folder just as a file of that very name does.
  const struct {
    std::vector<File> files;
    bool indexPage, search;
  } cases[] = {
      {{MakeFile("a.md", {MakeVersion("x")})}, true, true},
      {{MakeFile("index.md", {MakeVersion("x")})}, false, true},
      {{MakeFile("index.md", {MakeVersion("x")}, /*deleted=*/true)},
       false,
       true},  // its pages and link are still written
      {{MakeFile("docs/index.md", {MakeVersion("x")})}, true, true},
      {{MakeFile("search.js", {MakeVersion("x")})}, true, false},
      {{MakeFile("search-index/a.md", {MakeVersion("x")})}, true, false},
      {{MakeFile("search-index", {MakeVersion("x")})}, true, false},
      {{MakeFile("search-index.json", {MakeVersion("x")})}, true, true},  // the name of no file of this run
  };
  for (const auto& c : cases) {
    const TopFiles top = TopFiles::For(c.files);
    EXPECT_EQ(top.indexPage, c.indexPage) << c.files[0].Name;
    EXPECT_EQ(top.search, c.search) << c.files[0].Name;
  }
}

TEST(TopFiles, TheNotFoundPageYieldsToTheContentsOwn) {
  EXPECT_TRUE(TopFiles::For({MakeFile("a.md", {MakeVersion("x")})}).notFoundPage);
  EXPECT_TRUE(TopFiles::For({MakeFile("docs/404.md", {MakeVersion("x")})}).notFoundPage);
  // 404.md would get the latest link 404.html, the very name of the run's page. The index page is
  // decided separately and is still the run's.
  const TopFiles own = TopFiles::For({MakeFile("404.md", {MakeVersion("x")})});
  EXPECT_FALSE(own.notFoundPage);
  EXPECT_TRUE(own.indexPage);
  EXPECT_FALSE(TopFiles::For({MakeFile("404.html", {MakeVersion("x")})}).notFoundPage);
}

}  // namespace
}  // namespace quillbook::site
