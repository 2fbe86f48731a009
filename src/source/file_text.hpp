// Whole-file reading: the small files of a repository's data folder and the files of a content folder.
#pragma once

#include <optional>
#include <string>

#include "util/error.hpp"

namespace quillbook {

/// Reads the open file `fd` to its end into `out` and closes it. Returns 0, or
/// the errno of the failed read.
int ReadToEnd(int fd, std::string& out);

/// The bytes of the file at `path`; nullopt when it does not exist (or is not a
/// file, or a path element is not a folder); an "open"/"read" error otherwise.
Result<std::optional<std::string>> ReadFileIfPresent(const std::string& path);

}  // namespace quillbook
