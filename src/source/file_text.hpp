// Whole-file reading: the small files of a repository's data folder and the files of a content folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "util/error.hpp"

namespace quillbook {

/// Size bounds for the files of a data folder: a reference, HEAD, alternates,
/// config, commondir or ".git" file is a few lines; a packed reference list
/// may hold millions of references.
inline constexpr std::size_t kSmallFileLimit = std::size_t{1} << 20;
inline constexpr std::size_t kPackedRefsLimit = std::size_t{256} << 20;
/// No bound: for object files, whose own headers bound them.
inline constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

/// Reads the open file `fd` to its end into `out` and closes it. Returns 0, or
/// the errno of the failed read (EFBIG when it holds more than `maxBytes`).
int ReadToEnd(int fd, std::string& out, std::size_t maxBytes = kNoLimit);

/// The bytes of the file at `path`; nullopt when it does not exist (or is a
/// folder, or a path element is not a folder). A file that is not a regular
/// file (a device, a FIFO) or holds more than `maxBytes` is an error, as is
/// a failed "open"/"read".
Result<std::optional<std::string>> ReadFileIfPresent(const std::string& path, std::size_t maxBytes);

}  // namespace quillbook
