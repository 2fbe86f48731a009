// The layout's helpers: index of a list of texts, dict of alternating keys and values.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "site/layout.hpp"

namespace quillbook::site {
namespace {

using Data = kainjow::mustache::data;

TEST(Index, ReturnsTheElementOrEmptyOutOfRange) {
  const std::vector<std::string_view> two = {"a", "b"};
  const std::vector<std::string_view> none;
  // The list is held by pointer so that several rows can share one; the index is signed, so
  // negative positions can be asked for.
  struct Row {
    const std::vector<std::string_view>* list;
    std::int64_t i;
    std::string_view out;
  };
  // Valid positions are 0 and 1 for a list of two. The negative and extreme values must be turned
  // away by the range check, not wrapped into some valid position; an empty list has no valid
  // position at all.
  const Row rows[] = {
      {&two, 0, "a"},
      {&two, 1, "b"},
      {&two, 2, ""},
      {&two, -1, ""},
      {&two, std::numeric_limits<std::int64_t>::min(), ""},
      {&two, std::numeric_limits<std::int64_t>::max(), ""},
      {&none, 0, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(index(*row.list, row.i), row.out) << row.i;
}

TEST(Dict, BuildsAMapOfTheGivenPairs) {
  Data menu;
  menu.set("Name", Data("root"));
  Data folder(Data::type::list);
  folder.push_back(Data("guide"));
  // A map and a list go in as values and must come out with their kind unchanged, not flattened to
  // text.
  const auto map = dict({Data("Menu"), menu, Data("Folder"), folder});
  ASSERT_TRUE(map.has_value()) << map.error().text();
  EXPECT_EQ(map->size(), 2u);
  ASSERT_TRUE(map->count("Menu"));
  ASSERT_TRUE(map->at("Menu").get("Name"));
  EXPECT_EQ(map->at("Menu").get("Name")->string_value(), "root");
  ASSERT_TRUE(map->count("Folder"));
  ASSERT_TRUE(map->at("Folder").is_list());
  EXPECT_EQ(map->at("Folder").list_value().size(), 1u);
}

TEST(Dict, ALaterKeyReplacesAnEarlierOne) {
  // Pairs are taken from left to right: a=1, b=2, then a=3, which leaves two entries with a
  // holding "3".
  const auto map = dict({Data("a"), Data("1"), Data("b"), Data("2"), Data("a"), Data("3")});
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at("a").string_value(), "3");
  EXPECT_EQ(map->at("b").string_value(), "2");
}

TEST(Dict, NoValuesGiveAnEmptyMap) {
  // Zero is an even count, so this is a success with an empty map and not an error.
  const auto map = dict({});
  ASSERT_TRUE(map.has_value());
  EXPECT_TRUE(map->empty());
}

TEST(Dict, FailsOnAnOddCountOrANonTextKey) {
  struct Row {
    std::vector<Data> values;
    std::string error;
  };
  // The number in the message counts pairs from one, not values: in the fourth row the wrong key
  // is the third value, which is key 2. A default-made Data is not a text either.
  const std::vector<Row> rows = {
      {{Data("Menu")}, "error calling dict: odd number of values"},
      {{Data("a"), Data("1"), Data("b")}, "error calling dict: odd number of values"},
      {{Data(Data::type::list), Data("1")}, "error calling dict: key 1 is not a text"},
      {{Data("a"), Data("1"), Data(Data::type::bool_true), Data("2")}, "error calling dict: key 2 is not a text"},
      {{Data(), Data("x")}, "error calling dict: key 1 is not a text"},
  };
  for (const auto& row : rows) {
    const auto map = dict(row.values);
    ASSERT_FALSE(map.has_value());
    EXPECT_EQ(map.error().text(), row.error);
  }
}

}  // namespace
}  // namespace quillbook::site
