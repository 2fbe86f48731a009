// The folders that emptying the output folder must leave alone: the content
// folder in every spelling and its git folders, each found by identity.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/content_folder.hpp"
#include "run/file_identity.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// The folder that holds `path`, as text: "." for a bare name, "/" at the top;
/// empty when there is nothing above it to name.
std::string ParentText(std::string path);

/// A folder that emptying `out` must leave alone, by identity.
struct Guarded {
  std::string what;  ///< "the content folder wiki", "the git folder wiki/.git of the content folder wiki"
  FileId id;
  std::vector<FileId> chain;  ///< id first, then every folder above it
  bool git = false;           ///< a git folder: `out` must not lie inside it either
  bool missing = false;       ///< the content folder is not there yet: `id` is where it will be made
};

/// Every form of the content folder (as typed, and with "~" expanded when the
/// expansion succeeded and differs) and its git folders; named in the
/// messages by the typed form.
Result<std::vector<Guarded>> GuardedFolders(const ContentFolder& content);

/// The identity of the filesystem root.
Result<FileId> RootId();

/// Why `out` (identity `id`, `chain` its folders up to the root) must not be
/// emptied, judged against the guarded folders; nothing when it may. With
/// `dot` (`out` is written into, never emptied) holding them is no conflict.
std::optional<std::string> Conflict(const std::vector<Guarded>& guarded, const FileId& id,
                                    const std::vector<FileId>& chain, bool dot);

/// Refuses a missing `out` that would be made inside a git folder.
Status CheckMissing(const std::vector<Guarded>& guarded, const std::string& out);

}  // namespace quillbook::run
