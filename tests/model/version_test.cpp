// A version's content, shared by its copies.
#include <gtest/gtest.h>

#include "model/version.hpp"
#include "support/records.hpp"

namespace quillbook {
namespace {

using testing::MakeVersion;

// A copied version shares its bytes with the original.
TEST(Version, CopiesShareTheContent) {
  const Version v = MakeVersion("shared");
  const Version copy = v;
  const auto a = v.Load();
  const auto b = copy.Load();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(**b, "shared");
}

}  // namespace
}  // namespace quillbook
