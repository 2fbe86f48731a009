// Emptying the output folder before a run, and the checks that keep it from taking the content along.
#pragma once

#include <string>

#include "util/error.hpp"

namespace quillbook::run {

/// Fails with "refusing to remove: ..." when --path or --out is empty: an
/// empty output folder would put the pages under "/".
Status CheckPaths(const std::string& path, const std::string& out);

/// True when removing `out` is skipped without a word: "." itself or a path
/// whose last element is ".".
bool EndsWithDot(const std::string& out);

/// Fails with "refusing to remove ..." when removing `out` would remove the
/// filesystem root, the content folder `path`, or a folder that holds it.
/// Both are compared as resolved absolute paths. A symbolic link at `out` is
/// removed as a link, never followed, so it takes nothing with it.
Status CheckRemovable(const std::string& path, const std::string& out);

/// Empties the way for a new run: when anything answers at `out` (any status
/// but "does not exist"), writes the warn line "Remove out folder" and removes
/// `out` with everything below it, not following symbolic links. A failed
/// removal is ignored, and a path ending in "." is left as it is. Fails only
/// through CheckRemovable, before anything is written or removed.
Status ResetOutFolder(const std::string& path, const std::string& out);

}  // namespace quillbook::run
