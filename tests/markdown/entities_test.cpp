// The entity table: every HTML5 name, looked up by name, sorted by bytes.
#include <gtest/gtest.h>

#include "markdown/entities.hpp"

namespace quillbook::markdown {
namespace {

/// A name (with ";") and the characters it stands for ("" when HTML5 lacks it).
struct EntityCase {
  const char* name;
  const char* value;
};

TEST(EntityTable, LooksUpNames) {
  const EntityCase cases[] = {
      {"amp;", "&"},
      {"AElig;", "\xc3\x86"},
      {"ngE;", "\xe2\x89\xa7\xcc\xb8"},  // two code points
      {"zwnj;", "\xe2\x80\x8c"},
      {"Aacute;", "\xc3\x81"},
      {"aacute;", "\xc3\xa1"},  // case matters
      {"AAcute;", ""},
      {"amp", "&"},  // the legacy form is in the table, but Markdown needs the ";"
      {"nosuch;", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::LookupEntity(c.name), c.value) << c.name;
}

TEST(EntityTable, IsSortedSoEveryRowIsFound) {
  // The first and last rows by byte order, which a mis-sorted table would miss.
  EXPECT_EQ(detail::LookupEntity("AElig"), "\xc3\x86");
  EXPECT_EQ(detail::LookupEntity("zwnj;"), "\xe2\x80\x8c");
}

}  // namespace
}  // namespace quillbook::markdown
