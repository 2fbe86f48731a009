// The repository settings that decide how it is read, and the bounded reads
// of data-folder files.
#include "source/git_config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "source/file_text.hpp"

namespace quillbook {
namespace {

TEST(GitConfig, ObjectFormatAndPromisorRemote) {
  // Section and key names match in any case and the format comes out in small letters, while a
  // remote's name keeps its case and spaces, as in "Up Stream". An absent setting gives an empty
  // string.
  const struct {
    const char* text;
    const char* format;
    const char* promisor;
  } cases[] = {
      {"", "", ""},
      {"[core]\n\tbare = false\n", "", ""},
      {"[extensions]\n\tobjectFormat = sha256\n", "sha256", ""},
      {"[Extensions]\n\tOBJECTFORMAT = SHA256 ; comment\n", "sha256", ""},
      {"[remote \"origin\"]\n\turl = x\n\tpromisor = true\n\tpartialclonefilter = blob:none\n", "", "origin"},
      {"[remote \"origin\"]\n\tpromisor = false\n", "", ""},
      {"[remote \"Up Stream\"]\n\tpromisor\n", "", "Up Stream"},  // a key alone is true
      {"[extensions]\n\tpartialClone = upstream\n", "", "upstream"},
      {"[remote \"a\"]\n\turl = x\n[core]\n\tpromisor = true\n", "", ""},  // only a remote's key counts
      {"# [extensions]\n;objectformat = sha256\n", "", ""},
  };
  for (const auto& c : cases) {
    const git::GitConfig config = git::ParseGitConfig(c.text);
    // The config text is printed on failure because the cases have no titles.
    EXPECT_EQ(config.objectFormat, c.format) << c.text;
    EXPECT_EQ(config.promisorRemote, c.promisor) << c.text;
  }
}

TEST(DataFolderFiles, ReadOnlyRegularFilesWithinTheBound) {
  testing::TempDir tmp;
  const std::string file = tmp.path() + "/ref";
  testing::WriteAll(file, std::string(100, 'a'));
  // The bound is inclusive: 100 bytes pass with 100 and fail with 99. The result has two layers:
  // an error, or an optional that is empty when the file is missing.
  auto ok = ReadFileIfPresent(file, 100);
  ASSERT_TRUE(ok.has_value());
  ASSERT_TRUE(ok->has_value());
  EXPECT_EQ((*ok)->size(), 100u);
  auto big = ReadFileIfPresent(file, 99);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().text(), "read " + file + ": file too large");
  auto none = ReadFileIfPresent(tmp.path() + "/missing", 10);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  // A link to a device that never ends: its target's type has to be checked, since reading to the
  // end would not finish.
  std::filesystem::create_symlink("/dev/zero", tmp.path() + "/zero");
  auto device = ReadFileIfPresent(tmp.path() + "/zero", 10);
  ASSERT_FALSE(device.has_value());
  EXPECT_EQ(device.error().text(), "read " + tmp.path() + "/zero: not a regular file");
  ASSERT_EQ(::mkfifo((tmp.path() + "/fifo").c_str(), 0600), 0);
  // No writer opens this FIFO, so a plain blocking open would hang here.
  EXPECT_FALSE(ReadFileIfPresent(tmp.path() + "/fifo", 10).has_value());  // no block, no read
}

}  // namespace
}  // namespace quillbook
