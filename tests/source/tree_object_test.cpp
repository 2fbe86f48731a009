// Decoding of raw tree objects, alone and against a similar tree.
#include "source/tree_object.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "support/git_repo.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::git {
namespace {

// A digit is "0" or "2" with a chance of 9/32 each (1/4 + 1/32), so the bytes 0x00 and 0x20 each
// turn up about once in 13 bytes instead of once in 256.
std::string Id(std::mt19937& rng) {
  static const char* hex = "0123456789abcdef";
  std::string id;
  // Ids full of the bytes that delimit entries (" ", "0", NUL) make boundary
  // mistakes show.
  for (int i = 0; i < 40; ++i) id += hex[rng() % 4 == 0 ? 0 : (rng() % 3 == 0 ? 2 : rng() % 16)];
  return id;
}

// Gives 0 to 11 entries, unsorted and possibly with repeated names. An empty name, ".." and "a/b"
// are among them, so the decoder is tested on the byte layout alone, not on whether git would
// accept the tree.
std::vector<testing::TreeEntry> RandomEntries(std::mt19937& rng) {
  static const std::vector<std::string> names = {"a", "b",       "a b", "a.md", "b.md", "c", "d",  " ",
                                                 "0", "40000 x", "é",   "z",    "zz",   "",  "..", "a/b"};
  static const std::vector<std::string> modes = {"100644", "40000", "120000", "160000", "100755", "040000"};
  std::vector<testing::TreeEntry> out;
  const int n = static_cast<int>(rng() % 12);
  // Braces evaluate from left to right, so mode, name and id are drawn in a fixed order and a seed
  // gives the same entries with every compiler.
  for (int i = 0; i < n; ++i) out.push_back({modes[rng() % modes.size()], names[rng() % names.size()], Id(rng)});
  return out;
}

// Makes one to three changes, some of which may do nothing, so a tree identical to its model also
// comes up.
void Mutate(std::mt19937& rng, std::vector<testing::TreeEntry>& entries) {
  const int changes = 1 + static_cast<int>(rng() % 3);
  for (int c = 0; c < changes; ++c) {
    const auto more = RandomEntries(rng);
    // May equal the size: an insertion then appends, while the other changes have to check the
    // position first.
    const std::size_t at = entries.empty() ? 0 : rng() % (entries.size() + 1);
    switch (rng() % 4) {
      case 0:
        if (!more.empty()) entries.insert(entries.begin() + static_cast<long>(at), more[0]);
        break;
      case 1:
        if (at < entries.size()) entries.erase(entries.begin() + static_cast<long>(at));
        break;
      case 2:
        if (at < entries.size()) entries[at].id = Id(rng);
        break;
      default:
        // A longer name shifts all the bytes after it, so an end shared by both trees lies at
        // different offsets in them.
        if (at < entries.size()) entries[at].name += "x";
        break;
    }
  }
}

bool Same(const std::vector<TreeEntry>& a, const std::vector<TreeEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Names are compared by their text, as the views of the two lists may point into different
    // buffers. Modes are numbers here, so "40000" and "040000" count as equal.
    if (a[i].name != b[i].name || a[i].mode != b[i].mode || std::memcmp(a[i].id.id, b[i].id.id, GIT_OID_RAWSZ) != 0)
      return false;
  }
  return true;
}

TEST(TreeObject, DecodingAgainstASimilarTreeGivesTheSameEntries) {
  std::mt19937 rng(7);
  int sharedEnds = 0;
  for (int round = 0; round < 20000; ++round) {
    auto likeEntries = RandomEntries(rng);
    auto entries = likeEntries;
    Mutate(rng, entries);
    const std::string like = testing::TreeBytes(likeEntries);
    std::string data = testing::TreeBytes(entries);
    // The cut may fall between two entries, or leave nothing, and then the data still decodes.
    // That is why the two decoders are compared with each other and failure is not simply
    // expected.
    if (rng() % 10 == 0 && !data.empty()) data.resize(rng() % data.size());  // truncated: not a tree
    std::vector<TreeEntry> likeDecoded, plain, alike;
    ASSERT_TRUE(ParseTree(like, likeDecoded));
    const bool plainOk = ParseTree(data, plain);
    Likeness likeness;
    const bool alikeOk = ParseTreeLike(data, like, likeDecoded, alike, likeness);
    ASSERT_EQ(plainOk, alikeOk) << round;
    if (!plainOk) continue;
    ASSERT_TRUE(Same(plain, alike)) << round;
    for (const TreeEntry& e : alike) {
      // An entry taken over from likeDecoded could keep a name that points into like. Each name
      // has to lie within data, the buffer its own tree was decoded from.
      ASSERT_GE(e.name.data(), data.data());
      ASSERT_LE(e.name.data() + e.name.size(), data.data() + data.size());
    }
    // The shared start and end are what they claim to be.
    ASSERT_LE(likeness.head, likeness.tail);
    ASSERT_LE(likeness.tail, alike.size());
    ASSERT_LE(likeness.head, likeDecoded.size());
    ASSERT_TRUE(Same({alike.begin(), alike.begin() + static_cast<long>(likeness.head)},
                     {likeDecoded.begin(), likeDecoded.begin() + static_cast<long>(likeness.head)}));
    // head counts entries from the start, but tail is an index into alike. With five entries and
    // tail 3, the last two are shared and have to equal the last two of likeDecoded, wherever
    // those stand.
    const std::size_t tailCount = alike.size() - likeness.tail;
    ASSERT_LE(tailCount, likeDecoded.size());
    ASSERT_TRUE(Same({alike.begin() + static_cast<long>(likeness.tail), alike.end()},
                     {likeDecoded.end() - static_cast<long>(tailCount), likeDecoded.end()}));
    sharedEnds += likeness.head > 0 && tailCount > 0;
  }
  // A decoder that reported nothing shared, with head 0 and tail at the size, would pass all the
  // checks above. This floor makes sure that both ends are really found.
  EXPECT_GT(sharedEnds, 1000);
}

TEST(TreeObject, KeysSortAsGitSortsThem) {
  auto entry = [](std::string_view name, std::uint32_t mode) {
    TreeEntry e;
    e.name = name;
    e.mode = mode;
    return e;
  };
  // Git's order: a folder's name compares as if it ended in "/".
  EXPECT_LT(CompareKeys(entry("a-b", 0100644), entry("a", 040000)), 0);  // "a-b" < "a/"
  EXPECT_LT(CompareKeys(entry("a", 0100644), entry("a-b", 0100644)), 0);
  EXPECT_LT(CompareKeys(entry("a", 0100644), entry("a", 040000)), 0);   // "a" < "a/"
  EXPECT_EQ(CompareKeys(entry("a/", 0100644), entry("a", 040000)), 0);  // both "a/"
  EXPECT_LT(CompareKeys(entry("a", 040000), entry("a/b", 0100644)), 0);
  // "a0/" against "a/" is decided by "0" (0x30) being above "/" (0x2f), so the added slash has to
  // take part in the comparison.
  EXPECT_GT(CompareKeys(entry("a0", 040000), entry("a", 040000)), 0);
  EXPECT_GT(CompareKeys(entry("\xc3\xa9", 0100644), entry("z", 0100644)), 0);  // bytes compare unsigned
  EXPECT_EQ(CompareKeys(entry("sub", 0160000), entry("sub", 0100644)), 0);     // a submodule sorts as a file
}

}  // namespace
}  // namespace quillbook::git
