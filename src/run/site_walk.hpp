// The walk through an earlier site below the output folder, by folder
// descriptors and never following a link: it judges every entry to be one a
// run wrote, and removes them.
#pragma once

#include <string>

#include "util/error.hpp"

namespace quillbook::run {

/// Walks everything below the output folder open at `root` (`out` as it was
/// given), depth first, one descriptor per level at most two at a time:
/// folders are entered with O_NOFOLLOW and checked to be what was looked at,
/// and left through ".." checked to be the folder entered from. With `remove`,
/// every entry is removed after it is judged to be a run's, folders once
/// emptied; without it, the walk only judges, and stops at the first entry
/// that is not a run's with a refusal whose reason starts with `inside` (why
/// `out` matters; empty when it does not).
Status Walk(int root, const std::string& out, bool remove, const std::string& inside);

}  // namespace quillbook::run
