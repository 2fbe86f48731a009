// What the menu's copies weigh in the default form, where every page carries
// the whole menu, and the warning once they pass a gigabyte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/file.hpp"

namespace quillbook::run {

/// The pages a run writes: the versions of the Markdown files.
std::uint64_t PageCount(const std::vector<File>& files);

/// The warning for `menuBytes` copied into each of `pages` pages, when that
/// passes 1 GB (10^9 bytes): the figure, and the option that writes the menu
/// once; none up to 1 GB.
std::optional<std::string> MenuCopiesWarning(std::uint64_t menuBytes, std::uint64_t pages);

}  // namespace quillbook::run
