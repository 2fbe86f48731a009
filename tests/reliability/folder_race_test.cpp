// The folder reader against a link swapped while it reads: a helper thread
// points the link at a file inside the content folder and at a secret outside
// it, as fast as it can; the secret must never be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "reliability/harness.hpp"
#include "source/folder_reader.hpp"

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;

TEST(FolderRaceTest, ASwappedLinkNeverReadsFromOutside) {
  TempDir dir;
  const std::string content = dir / "wiki";
  WriteFile(dir / "secret", "SECRET");
  WriteFile(content + "/inside.md", "inside");
  WriteFile(content + "/other.md", "other");
  fs::create_symlink("inside.md", content + "/page.md");
  ::chmod((dir / "secret").c_str(), 0600);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string targets[] = {"inside.md", "../secret", dir / "secret", content + "/inside.md"};
    const std::string tmp = content + "/.swap";
    for (std::size_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      ::unlink(tmp.c_str());
      if (::symlink(targets[i % 4].c_str(), tmp.c_str()) != 0) continue;
      ::rename(tmp.c_str(), (content + "/page.md").c_str());  // atomic: the link is always there
    }
  });
  int readInside = 0;
  for (int run = 0; run < 200; ++run) {
    auto files = ListFilesFromHDD(content, [](const Note&) {});
    ASSERT_TRUE(files.has_value()) << files.error().text();
    for (const File& f : *files) {
      ASSERT_EQ(f.Versions[0].content().find("SECRET"), std::string::npos) << "run " << run << ": " << f.Name;
      if (f.Name == "page.md") ++readInside;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(readInside, 0);  // the link was read while it pointed inside
}

}  // namespace
}  // namespace quillbook::reliability
