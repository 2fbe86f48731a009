// Emptying the output folder before a run, and the checks that keep it from
// taking anything along that a run did not write.
#pragma once

#include <string>

#include "util/error.hpp"

namespace quillbook::run {

/// Fails with "refusing to remove: ..." when --path or --out is empty: an
/// empty output folder would put the pages under "/".
Status CheckPaths(const std::string& path, const std::string& out);

/// True for "." itself and a path whose last element is ".": such an output
/// folder is written into as it is, never emptied.
bool EndsWithDot(const std::string& out);

/// Fails with "refusing to remove <out>: <why>" when emptying `out` could take
/// anything along that a run did not write. Every check compares file
/// identities (device and inode), never path texts:
/// - `out` is the filesystem root by any spelling;
/// - `out` is the content folder `path` (as typed, and with "~" expanded as the
///   history reader expands it), holds it, or holds the place where a missing
///   content folder is about to be made;
/// - `out` is, holds or lies inside the content's git folder: ".git", the
///   folder a ".git" file names, and the common folder its "commondir" names;
/// - `out` is a symbolic link, or not a folder at all;
/// - `out` holds anything that is not a page, copy, latest link, folder of
///   those, or one of the files a run writes at the top.
/// A path ending in "." is never emptied, so for it only the root, the content
/// folder and the git folders are refused. A missing `out` is refused only when
/// it would be made inside a git folder.
Status CheckRemovable(const std::string& path, const std::string& out);

/// Empties the way for a new run. Nothing at `out`: nothing to do. Otherwise
/// the checks of CheckRemovable, then the warn line "Remove out folder", then
/// (unless `out` ends in ".") everything below `out` is removed, walking by
/// folder descriptors and never following a link, and `out` itself after it
/// when it is a folder of that name (not a link's target) and can go. A
/// removal that fails ends with "remove <path>: <reason>"; an emptied `out`
/// that cannot be removed is kept only when it belongs to the running user.
Status ResetOutFolder(const std::string& path, const std::string& out);

}  // namespace quillbook::run
