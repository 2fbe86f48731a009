/*
 * Reads a file's menu position from the header block of its last version.
 */
#include "model/file.hpp"

#include "model/front_matter.hpp"

namespace quillbook {

std::int64_t File::GetMenuPosition() const {
  if (Versions.empty()) return front_matter::kNoVersionPosition;
  return front_matter::ReadHead(Versions.back().content()).position;
}

}  // namespace quillbook
