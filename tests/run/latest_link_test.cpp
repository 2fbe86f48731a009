// Where the latest link of a file stands and what it points at.
#include "run/latest_link.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "run/temp_dir.hpp"

namespace quillbook::run {
namespace {

// The versions get hashes but no blob, since the link's path and target are worked out from names
// alone. The order of the hashes is kept, which makes the last one the latest.
File WithHashes(std::string name, std::vector<std::string> hashes) {
  File f;
  f.Name = std::move(name);
  for (auto& h : hashes) {
    Version v;
    v.Hash = std::move(h);
    f.Versions.push_back(std::move(v));
  }
  return f;
}

TEST(LatestLinkTest, PathAndTarget) {
  struct Case {
    const char* name;
    const char* out;
    const char* path;
    // A relative link target is resolved from the folder the link stands in, so "./a_H3.html"
    // names a neighbour of the link and needs no folder part.
    const char* target;
  };
  // The path is out, "/", folder, "/" and name. A file without a folder leaves the middle empty,
  // hence "./public//Start.html", and "out/" adds a third slash.
  const Case cases[] = {
      {"docs/a.md", "./public", "./public/docs/a.html", "./a_H3.html"},
      {"Start.md", "./public", "./public//Start.html", "./Start_H3.html"},
      {"Start.md", "out/", "out///Start.html", "./Start_H3.html"},
      {"img/logo.png", "./public", "./public/img/logo.png", "./logo_H3.png"},
      {"README.MD", "p", "p//README.MD", "./README_H3.MD"},
      {"archive.tar.gz", "p", "p//archive.tar.gz", "./archive.tar_H3.gz"},
      {".gitignore", "p", "p//.gitignore", "./_H3.gitignore"},
      {"notes/list.", "p", "p/notes/list.", "./list_H3."},
      {"LICENSE", "p", "p//LICENSE", "./LICENSE_H3"},
      {"release-1.2/notes", "p", "p/release-1.2/notes", "./notes_H3"},
      {"guide.old/intro.md", "p", "p/guide.old/intro.html", "./intro_H3.html"},
  };
  for (const Case& c : cases) {
    const LatestLink link = LatestLink::Of(WithHashes(c.name, {"H1", "H2", "H3"}), c.out);
    EXPECT_EQ(link.path, c.path) << c.name;
    EXPECT_EQ(link.target, c.target) << c.name;
  }
}

TEST(LatestLinkTest, AnythingAtTheLinkPathFails) {
  testing::TempDir dir;
  // No a_H.html exists here; a symbolic link can be made before its target.
  const LatestLink link{dir / "a.html", "./a_H.html"};
  ASSERT_TRUE(MakeLatestLink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link.path), "./a_H.html");
  // The second call meets the link made by the first and must report it instead of replacing it.
  auto again = MakeLatestLink(link);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "symlink ./a_H.html " + dir.path() + "/a.html: file exists");
}

}  // namespace
}  // namespace quillbook::run
