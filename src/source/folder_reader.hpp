// The content source that reads the content folder's present state on disk.
#pragma once

#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "util/error.hpp"

namespace quillbook {

/// One record with one version per file under folder `path`, in walking order
/// (depth-first, entries sorted by bytes). ".git" entries, FIFOs, sockets and
/// devices are passed over, and so are symbolic links whose target lies
/// outside the folder (with a warning). Errors read "<op> <path>: <message>".
Result<std::vector<File>> ListFilesFromHDD(std::string_view path);

}  // namespace quillbook
