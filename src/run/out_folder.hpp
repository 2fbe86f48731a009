// The output folder: the checks that keep a run from writing where it must
// not, and the one descriptor every write of the run goes through. A run
// takes over a folder that does not exist, is empty, or holds the record of
// an earlier run; it writes into a path ending in "." as it is.
#pragma once

#include <string>

#include "run/content_folder.hpp"
#include "run/file_identity.hpp"
#include "site/output_record.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// Fails with "refusing to remove: ..." when --path or --out is empty: an
/// empty output folder would put the pages under "/".
Status CheckPaths(const std::string& path, const std::string& out);

/// True for "." itself and a path whose last element is ".": such an output
/// folder is written into as it is, beside whatever it holds.
bool EndsWithDot(const std::string& out);

/// The output folder as the checks left it.
struct OutFolder {
  Fd fd;                     ///< the output folder, open and locked; empty while it does not exist
  site::RecordState record;  ///< what its record says (found false: it has none)
};

/// Checks `out` and opens it once, for the whole run. Refused with "refusing
/// to remove <out>: <why>", every check by file identity, never by path text:
/// - `out` is the filesystem root by any spelling;
/// - `out` is the content folder `path` (as typed, and with "~" expanded),
///   holds it, or holds the place where a missing content folder is about to
///   be made; or it is, holds or lies inside the content's git folders;
/// - `out` is a symbolic link, not a folder, or belongs to another user;
/// - `out` holds anything but a record of an earlier run, unless it ends in
///   "." (the message names the first entry by name);
/// - its record is damaged.
/// A second run while one is writing `out` fails with "another run is
/// writing <out>". When `out` exists, the warn line "Remove out folder" is
/// written once the checks have passed.
Result<OutFolder> OpenOutFolder(const ContentFolder& path, const std::string& out);

/// Makes a missing output folder: its parents as paths, then `out` itself on
/// its parent's descriptor, opened without following a link, checked to
/// belong to the running user and to be empty, and locked. Returns 0, or the
/// errno that kept it from being made (the first write reports it); a folder
/// that someone else made meanwhile is refused as OpenOutFolder refuses it.
Result<int> MakeOutFolder(OutFolder& folder, const std::string& out);

}  // namespace quillbook::run
