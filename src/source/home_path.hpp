// Expansion of a leading "~/" or "~user/" in a path.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quillbook {

/// Replaces a leading "~" (followed by "/") with the current user's home
/// folder, and a leading "~name/" with that user's home folder; any other path
/// comes back unchanged.
Result<std::string> ExpandHome(std::string_view path);

/// `path` made absolute against the current working folder (not normalised).
Result<std::string> MakeAbsolute(std::string_view path);

}  // namespace quillbook
