// The bound on one Markdown version, checked for every version before any
// page or menu reads one: from the sizes the source knows without reading
// (the object header of a history's blob).
#pragma once

#include <vector>

#include "model/file.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// Fails with the first Markdown version in list order whose known size is
/// more than kMaxMarkdownBytes.
Status CheckMarkdownSizes(const std::vector<File>& files);

}  // namespace quillbook::run
