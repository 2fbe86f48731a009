// The descriptor budget of a run: workers and staged pages within the limit;
// the search index gathered from the pages as they are made.
#include "run/publish_all.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "site/menu.hpp"
#include "site/output_names.hpp"
#include "site/page_head.hpp"
#include "site/search_index.hpp"
#include "site/site_fixture.hpp"
#include "support/records.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::run {
namespace {

TEST(DescriptorBudget, WorkersAndStagedPagesFitTheLimit) {
  struct Case {
    unsigned jobs;
    std::size_t limit, inUse;
    unsigned wantJobs;
    std::size_t wantStaged;
  };
  const Case cases[] = {
      {15, 1024, 3, 15, 998},                                       // plenty: every worker, the rest for pages
      {15, 24, 3, 6, 7},                                            // ulimit -n 24: fewer workers, a few staged pages
      {4, 24, 3, 4, 9},       {1, 24, 3, 1, 12}, {8, 12, 3, 1, 1},  // almost nothing left: one worker, one page
      {8, 5, 10, 1, 1},  // more in use than allowed: still at least one of each
  };
  for (const Case& c : cases) {
    const DescriptorBudget b = BudgetFor(c.jobs, c.limit, c.inUse);
    EXPECT_EQ(b.jobs, c.wantJobs) << c.jobs << " " << c.limit;
    EXPECT_EQ(b.staged, c.wantStaged) << c.jobs << " " << c.limit;
    if (c.limit > c.inUse + 8 + 2) {
      EXPECT_LE(c.inUse + 8 + b.jobs + b.staged, c.limit);
    }
  }
}

// A version whose bytes count their reads.
Version Counted(std::string content, std::string hash, std::vector<std::shared_ptr<site_test::CountingBlob>>& blobs) {
  Version v = testing::MakeVersion("", std::move(hash));
  auto blob = std::make_shared<site_test::CountingBlob>(std::move(content));
  blobs.push_back(blob);
  v.blob = blob;
  return v;
}

// The index holds the latest version of every live Markdown page, in list
// order, as the pages show it; it is taken from the rendering, so no version
// is read for it again, and the worker count changes nothing.
TEST(PublishAll, GathersTheSearchIndexFromThePagesItRenders) {
  std::vector<std::shared_ptr<site_test::CountingBlob>> blobs;
  std::vector<File> files;
  files.push_back(testing::MakeFile("b/two.md", {Counted("title: Old\n---\nold wombat", "t1", blobs),
                                                 Counted("title: Two\n---\n# Head\n\nnew quokka", "t2", blobs)}));
  files.push_back(testing::MakeFile("one.md", {Counted("plain *text* &amp; more", "o1", blobs)}));
  files.push_back(testing::MakeFile("gone.md", {Counted("deleted numbat", "g1", blobs)}, /*deleted=*/true));
  files.push_back(testing::MakeFile("pic.png", {Counted("PNG", "p1", blobs)}));

  site::IndexBuilder want;
  for (const File& f : files) {
    if (!f.IsMarkdown() || f.Deleted) continue;
    const auto html = site::GetHTMLContent(f.Versions.back());
    ASSERT_TRUE(html.has_value());
    want.Add(site::GetTitle(f), site::MenuLink(f), site::ExtractText(*html));
  }
  const site::MenuItem menu = site::GenerateMenu(files);
  auto renderer = site::PageRenderer::Create(menu);
  ASSERT_TRUE(renderer.has_value());
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    for (auto& b : blobs) b->reads = 0;
    testing::TempDir dir;
    const std::string out = dir.path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    auto opened = site::OutputTree::Open(::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), out, {});
    ASSERT_TRUE(opened);
    site::OutputTree& tree = *opened;
    site::IndexBuilder index;
    const SiteContext site{*renderer, tree, out, &index};
    ::testing::internal::CaptureStdout();
    std::vector<File> given = files;
    const Status ok = PublishAll(given, site, jobs);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << ok.error().text();
    // Every file's versions but the last file's are given up once written:
    // their contents are held by the test's own two references alone.
    for (std::size_t f = 0; f + 1 < given.size(); ++f) EXPECT_TRUE(given[f].Versions.empty()) << given[f].Name;
    EXPECT_EQ(given.back().Versions.size(), 1u);
    for (std::size_t b = 0; b + 1 < blobs.size(); ++b) EXPECT_EQ(blobs[b].use_count(), 2);
    EXPECT_EQ(index.pages(), 2u);
    EXPECT_EQ(site_test::IndexFiles(index), site_test::IndexFiles(want));
    // Each version is read once by its page or copy, and a Markdown version
    // with a later one once more, by that page, for its changes.
    EXPECT_EQ(blobs[0]->reads.load(), 2);
    for (std::size_t b = 1; b < blobs.size(); ++b) EXPECT_EQ(blobs[b]->reads.load(), 1) << b;
  }
}

}  // namespace
}  // namespace quillbook::run
