// The content source that reads the committed history of a Git repository.
#pragma once

#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "source/warning_sink.hpp"
#include "util/error.hpp"

namespace quillbook {

/// Every path that ever had content in the history reachable from HEAD of the
/// repository in folder `path`, with one version per change of its content,
/// sorted by Name. In a shallow clone the commits at the clone's edge have no
/// parents, and `warn` gets one warning naming the first of them visited.
/// Failures to open the repository, resolve HEAD or list the commits wrap
/// ErrCantReadGitRepro; failures while walking trees do not.
Result<std::vector<File>> ListFilesFromGitRepro(std::string_view path, const WarningSink& warn = {});

}  // namespace quillbook
