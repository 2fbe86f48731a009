// A reference history reader for tests: every tree of every commit is walked
// and every file's content is compared byte for byte with its content in the
// commit's first parent, or, when the parent lacks it, with the last one kept.
#pragma once

#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "util/error.hpp"

namespace quillbook::testing {

/// The same records as ListFilesFromGitRepro, computed the slow, obvious way
/// (contents held in memory), sorted by Name.
Result<std::vector<File>> ListFilesLiterally(std::string_view path);

}  // namespace quillbook::testing
