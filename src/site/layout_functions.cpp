/*
 * Looks up list elements and builds template maps, answering bad input with an empty text or a
 * failed result.
 */
#include "site/layout_functions.hpp"

#include <string>

namespace quillbook::layout {

std::string_view index(const std::vector<std::string_view>& slice, std::int64_t i) {
  if (i < 0 || static_cast<std::uint64_t>(i) >= slice.size()) return {};
  return slice[static_cast<std::size_t>(i)];
}

Result<kainjow::mustache::object> dict(const std::vector<kainjow::mustache::data>& values) {
  if (values.size() % 2 != 0) return Fail("error calling dict: odd number of values");
  kainjow::mustache::object map;
  for (std::size_t i = 0; i < values.size(); i += 2) {
    if (!values[i].is_string()) {
      return Fail("error calling dict: key " + std::to_string(i / 2 + 1) + " is not a text");
    }
    // emplace leaves an existing entry untouched, so the old one goes first: "a", 1, "a", 2 ends
    // as "a" = 2.
    map.erase(values[i].string_value());
    map.emplace(values[i].string_value(), values[i + 1]);
  }
  return map;
}

}  // namespace quillbook::layout
