// Output folders the run refuses to remove, and empty folder options.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

TEST(GuardTest, RefusesToRemoveTheContentOrWhatHoldsIt) {
  struct Case {
    std::string path;
    std::string out;
    std::string error;  // empty: the run succeeds
  };
  const Case cases[] = {
      {"wiki", "wiki", "refusing to remove wiki: it is the content folder wiki"},
      {"wiki", "./wiki/", "refusing to remove ./wiki/: it is the content folder wiki"},
      {"site/wiki", "site", "refusing to remove site: it holds the content folder site/wiki"},
      {"wiki", "wiki/..", "refusing to remove wiki/..: it holds the content folder wiki"},
      {"site/wiki", "site/wiki/../../site",
       "refusing to remove site/wiki/../../site: it holds the content folder site/wiki"},
      // Through a link to a folder that holds the content.
      {"site/wiki", "alias/", "refusing to remove alias/: it holds the content folder site/wiki"},
      // A link is judged by what it leads to, and is never removed.
      {"wiki", "alias", "refusing to remove alias: it is the content folder wiki"},
      {"wiki", "empty", "refusing to remove: empty --out value (pages would go to /)"},
      {"", "public", "refusing to remove: empty --path value"},
      // A folder holding something no run wrote.
      {"wiki", "wikiout",
       "refusing to remove wikiout: it holds old.txt, which this program did not write; remove it yourself or choose "
       "another --out"},
      // A site written before runs kept a record is nobody's.
      {"wiki", "earlier",
       "refusing to remove earlier: it holds old.html, which this program did not write; remove it yourself or "
       "choose another --out"},
      // A site with its record is taken over.
      {"wiki", "ran", ""},
      {"wiki", "./ran/", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteAll(dir / "wiki/page.md", "text\n");
    WriteAll(dir / "site/wiki/page.md", "text\n");
    WriteAll(dir / "wikiout/old.txt", "old\n");
    WriteAll(dir / "public/old.txt", "old\n");
    WriteAll(dir / ("earlier/old_" + std::string(40, 'e') + ".html"), "old page\n");
    fs::create_symlink("./old_" + std::string(40, 'e') + ".html", dir / "earlier/old.html");
    fs::create_directory_symlink(c.path.starts_with("site") ? "site" : "wiki", dir / "alias");
    const std::string out = c.out == "empty" ? "" : c.out;
    if (c.out.find("ran") != std::string::npos) {
      ASSERT_EQ(Quillbook(dir.path(), {"--path", "wiki", "--out", "ran", "--no-git"}).status, 0);
    }
    const Outcome o = Quillbook(dir.path(), {"--path", c.path, "--out", out, "--no-git"});
    const std::vector<std::string> log = LogLines(o.err);
    SCOPED_TRACE(c.path + " " + c.out);
    EXPECT_EQ(ReadAll(dir / "wiki/page.md"), "text\n");
    EXPECT_EQ(ReadAll(dir / "site/wiki/page.md"), "text\n");
    if (c.error.empty()) {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_TRUE(fs::exists(dir / (c.out + "/output.css")));
      continue;
    }
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    ASSERT_EQ(log.size(), 2u) << o.err;  // the start-up line and the fatal line: no warn
    EXPECT_EQ(log[1], "FTL Error wile generate Page error=\"" + c.error + "\"");
    EXPECT_EQ(ReadAll(dir / "public/old.txt"), "old\n");
    EXPECT_EQ(ReadAll(dir / "wikiout/old.txt"), "old\n");
    EXPECT_EQ(ReadAll(dir / "earlier/old.html"), "old page\n");
    EXPECT_TRUE(fs::is_symlink(dir / "earlier/old.html"));
    EXPECT_TRUE(fs::is_symlink(dir / "alias"));
  }
}

}  // namespace
}  // namespace quillbook::testing
