// The two helper functions the layout's node contexts are built with.
#pragma once

#include <kainjow/mustache.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quillbook::layout {

/// Element `i` of `slice`; the empty text when `i` is negative or not smaller
/// than the list's length. Never fails.
std::string_view index(const std::vector<std::string_view>& slice, std::int64_t i);

/// A map built from alternating keys and values (key, value, key, value, ...);
/// a later equal key replaces the earlier entry. Fails when a key is not a
/// text or when the last key has no value.
Result<kainjow::mustache::object> dict(const std::vector<kainjow::mustache::data>& values);

}  // namespace quillbook::layout
