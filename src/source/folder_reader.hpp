// The content source that reads the content folder's present state on disk.
#pragma once

#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "source/warning_sink.hpp"
#include "util/error.hpp"

namespace quillbook {

/// One record with one version per file under folder `path`, in walking order
/// (depth-first, entries sorted by bytes). ".git" entries, FIFOs, sockets and
/// devices are passed over; so are symbolic links to folders ("Skip link to
/// folder") and links whose target lies outside the folder ("Skip link outside
/// content folder"), each with a warning given to `warn` (field "file").
/// Every file is opened beneath the folder's own descriptor, so an entry
/// swapped for a link between the check and the read never reads from
/// outside. Errors read "<op> <path>: <message>".
Result<std::vector<File>> ListFilesFromHDD(std::string_view path, const WarningSink& warn = {});

}  // namespace quillbook
