// The content source that reads the content folder's present state on disk.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "source/warning_sink.hpp"
#include "util/error.hpp"

namespace quillbook {

/// A folder by identity (device and inode), whatever path leads to it.
struct FolderIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
};

/// One record with one version per file under folder `path`, in walking order
/// (depth-first, entries sorted by bytes). ".git" entries, FIFOs, sockets and
/// devices are passed over; so are symbolic links to folders ("Skip link to
/// folder") and links whose target lies outside the folder ("Skip link outside
/// content folder"), each with a warning given to `warn` (field "file").
/// Every file is opened beneath the folder's own descriptor, so an entry
/// swapped for a link between the check and the open never reads from
/// outside; its version reads the bytes when asked (`FolderBlob`: the same
/// file, unchanged, or an error), so the listing holds none of them. The
/// folder `passOver` (the output folder, when it lies inside) is passed over
/// wherever it is met, so nothing the run writes becomes content. Errors read
/// "<op> <path>: <message>".
Result<std::vector<File>> ListFilesFromHDD(std::string_view path, const WarningSink& warn = {},
                                           std::optional<FolderIdentity> passOver = std::nullopt);

}  // namespace quillbook
