// Loose object files, well-formed and lying about themselves.
#include "source/loose_object.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/git_repo.hpp"
#include "support/temp_dir.hpp"
#include "source/git_reader.hpp"
#include "source/object_id.hpp"

namespace quillbook::git {
namespace {

// compressBound gives the worst-case length, so the buffer starts too long. compress then sets
// size to the length it really wrote, and the resize drops the zero bytes left over, which would
// otherwise follow the stream into the file.
std::string Deflate(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  EXPECT_EQ(
      compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
      Z_OK);
  out.resize(size);
  return out;
}

// Differing contents are all stored under this one id, so the cases that succeed hold only as long
// as reading does not compare the id with a hash of the content.
const std::string kId = "bf3d798a12d2bd09a73b1bbdec6fde6f9836f9ac";

TEST(LooseObject, HeadersAreChecked) {
  struct Case {
    std::string what;
    std::string file;  // the file's bytes
    bool ok;
    git_object_t type;
    std::string data;
    // Independent of ok: a header can be readable while its body contradicts it. Empty means that
    // the header itself gives no size, which is not the same as the 0 of the empty tree.
    std::optional<std::size_t> size;  // what the header alone tells
  };
  // A string of length one, because a NUL inside a plain literal would end the text there when it
  // becomes a std::string.
  const std::string nul(1, '\0');
  std::string longBody;
  // The unsigned product wraps modulo 2^32, which is well defined, and scatters the digits. The
  // deflated body has to stay well above 2000 bytes, or the case that is cut to 2000 would still
  // be whole.
  for (unsigned i = 0; longBody.size() < 100000; ++i) longBody += std::to_string(i * 2654435761u);  // compresses poorly
  // "blob 3" before the five bytes of "hello" tells the size 3 although reading fails, and the
  // stream cut at 2000 bytes still holds its whole header. The huge size is above 2^64 - 1, so it
  // has to give no size, not a wrapped one.
  const std::vector<Case> cases = {
      {"blob", Deflate("blob 5" + nul + "hello"), true, GIT_OBJECT_BLOB, "hello", 5},
      {"empty tree", Deflate("tree 0" + nul), true, GIT_OBJECT_TREE, "", 0},
      {"long commit", Deflate("commit " + std::to_string(longBody.size()) + nul + longBody), true, GIT_OBJECT_COMMIT,
       longBody, longBody.size()},
      {"size smaller than the body", Deflate("blob 3" + nul + "hello"), false, {}, {}, 3},
      {"size larger than the body", Deflate("blob 9999" + nul + "short"), false, {}, {}, 9999},
      {"size that is no number", Deflate("blob x1" + nul + "short"), false, {}, {}, {}},
      {"no size", Deflate("blob" + nul), false, {}, {}, {}},
      {"no header end", Deflate("blob 5 short"), false, {}, {}, {}},
      {"unknown type", Deflate("bloc 5" + nul + "short"), false, {}, {}, {}},
      {"huge size", Deflate("blob 99999999999999999999" + nul + "x"), false, {}, {}, {}},
      {"not zlib", "plain text", false, {}, {}, {}},
      {"cut short",
       Deflate("commit " + std::to_string(longBody.size()) + nul + longBody).substr(0, 2000),
       false,
       {},
       {},
       longBody.size()},
      {"empty file", "", false, {}, {}, {}},
  };
  git_oid id;
  ASSERT_TRUE(ParseOid(kId, id));
  for (const Case& c : cases) {
    testing::TempDir tmp;
    testing::WriteAll(tmp.path() + "/" + kId.substr(0, 2) + "/" + kId.substr(2), c.file);
    EXPECT_EQ(LooseObjectSize(tmp.path(), id), c.size) << c.what;
    auto got = ReadLooseObject(tmp.path(), id);
    if (!c.ok) {
      ASSERT_FALSE(got.has_value()) << c.what;
      EXPECT_EQ(got.error().text(), "loose object " + kId + " is corrupt") << c.what;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.what << ": " << got.error().text();
    // The outer result tells failure and the inner optional tells absence, so both are checked
    // before the object is dereferenced.
    ASSERT_TRUE(got->has_value()) << c.what;
    EXPECT_EQ((*got)->type, c.type) << c.what;
    EXPECT_EQ((*got)->data, c.data) << c.what;
  }
}

TEST(LooseObject, AbsentFileIsNoObject) {
  testing::TempDir tmp;
  git_oid id;
  ASSERT_TRUE(ParseOid(kId, id));
  // A missing file is a success that holds no object, whereas the empty file in the cases above is
  // an error.
  auto got = ReadLooseObject(tmp.path(), id);
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->has_value());
  EXPECT_FALSE(HasLooseObject(tmp.path(), id));
  EXPECT_EQ(LooseObjectSize(tmp.path(), id), std::nullopt);
}

// A version's length is known before its content is loaded, from loose files
// and from packs alike (whole objects and deltas).
TEST(LooseObject, VersionSizesAgreeWithTheirContent) {
  testing::TempDir tmp;
  testing::GitRepo repo(tmp.path() + "/repo");
  std::string big;
  for (unsigned i = 0; big.size() < 300000; ++i) big += std::to_string(i * 2654435761u) + "\n";
  repo.CommitChanges({{"a.md", big}, {"b.md", ""}, {"c.png", "binary"}}, "1");
  // Each later a.md repeats long runs of the first one, which gives the packing below something to
  // store as deltas.
  repo.CommitChanges({{"a.md", big + "one more line\n"}, {"b.md", "short"}}, "2");
  repo.CommitChanges({{"a.md", "x" + big.substr(1000)}}, "3");
  // Loose comes first because the gc moves the same objects into a pack, and nothing here unpacks
  // them again.
  for (const bool packed : {false, true}) {
    if (packed) repo.Sh("git gc -q --aggressive");
    auto files = ListFilesFromGitRepro(repo.dir());
    ASSERT_TRUE(files.has_value()) << files.error().text();
    std::size_t versions = 0;
    for (const File& f : *files) {
      for (const Version& v : f.Versions) {
        auto bytes = v.Load();
        ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
        EXPECT_EQ(v.blob->Size(), (*bytes)->size()) << f.Name << " packed=" << packed;
        ++versions;
      }
    }
    // Three versions of a.md, one of b.md and one of c.png. The exact count also keeps the loops
    // from passing by visiting nothing.
    EXPECT_EQ(versions, 5u);  // b.md starts empty, which is no version
  }
}

TEST(LooseObject, LyingBlobFailsWhenItsContentIsLoaded) {
  testing::TempDir tmp;
  testing::GitRepo repo(tmp.path() + "/repo");
  const std::string nul(1, '\0');
  // The header claims 12 bytes and the body has 33. The file is put straight at the object's path,
  // since hashing the content through git would give it a true header.
  testing::WriteAll(repo.ObjectPath(kId), Deflate("blob 12" + nul + "this is a blob with a longer body"));
  const std::string tree = repo.Tree({{"100644", "x.md", kId}});
  repo.Sh("git update-ref refs/heads/main " + repo.Sh("git commit-tree " + tree + " -m m"));
  auto files = ListFilesFromGitRepro(repo.dir());
  // Listing has to succeed here: the mismatch may surface only when the content is loaded, not
  // while the history is read.
  ASSERT_TRUE(files.has_value()) << files.error().text();
  ASSERT_EQ(files->size(), 1u);
  auto bytes = (*files)[0].GetLastVersion().Load();
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().text(), "loose object " + kId + " is corrupt");
}

}  // namespace
}  // namespace quillbook::git
