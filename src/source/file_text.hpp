// Whole-file reading for the small files of a repository's data folder.
#pragma once

#include <optional>
#include <string>

#include "util/error.hpp"

namespace quillbook {

/// The bytes of the file at `path`; nullopt when it does not exist (or is not a
/// file, or a path element is not a folder); an "open"/"read" error otherwise.
Result<std::optional<std::string>> ReadFileIfPresent(const std::string& path);

}  // namespace quillbook
