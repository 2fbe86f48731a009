// The wording of a refusal to empty the output folder, shared by the checks
// on the folders around it and the walk through what it holds.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quillbook::run {

/// What a refusal that the user can act on ends with.
inline constexpr std::string_view kAdvice = "; remove it yourself or choose another --out";

/// The error "refusing to remove <out>: <why>".
inline std::unexpected<Error> Refuse(const std::string& out, const std::string& why) {
  return Fail("refusing to remove " + out + ": " + why);
}

}  // namespace quillbook::run
