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
  WriteAll(dir / "secret", "SECRET");
  WriteAll(content + "/inside.md", "inside");
  WriteAll(content + "/other.md", "other");
  // Many links widen the window: each is checked, then read, on every run.
  constexpr int kLinks = 64;
  for (int i = 0; i < kLinks; ++i) fs::create_symlink("inside.md", content + "/page" + std::to_string(i) + ".md");
  ::chmod((dir / "secret").c_str(), 0600);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string targets[] = {"inside.md", "../secret", dir / "secret", content + "/inside.md"};
    const std::string tmp = dir / "swap";  // made beside the folder, then renamed into it
    for (std::size_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      ::unlink(tmp.c_str());
      if (::symlink(targets[(i / kLinks) % 4].c_str(), tmp.c_str()) != 0) continue;
      const std::string link = content + "/page" + std::to_string(i % kLinks) + ".md";
      ::rename(tmp.c_str(), link.c_str());  // atomic: the link is always there
    }
  });
  int readInside = 0;
  int leaked = 0;
  for (int run = 0; run < 200; ++run) {
    auto files = ListFilesFromHDD(content, [](const Note&) {});
    EXPECT_TRUE(files.has_value()) << files.error().text();
    if (!files) continue;
    for (const File& f : *files) {
      if (f.Versions[0].content().find("SECRET") != std::string::npos) ++leaked;
      if (f.Name.starts_with("page")) ++readInside;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(leaked, 0) << "the secret was read through the swapped link";
  EXPECT_GT(readInside, 0);  // the link was read while it pointed inside
}

}  // namespace
}  // namespace quillbook::reliability
