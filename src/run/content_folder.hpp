// The content folder as the run knows it: --path as typed, and with a leading
// "~" expanded, once, for the guard, the folder made and both sources.
#pragma once

#include <string>

#include "util/error.hpp"

namespace quillbook::run {

struct ContentFolder {
  std::string typed;             ///< the --path value, as the messages name it
  Result<std::string> expanded;  ///< with "~/" or "~user/" expanded, or why that failed

  /// `path` with its expansion.
  static ContentFolder Of(std::string path);
};

}  // namespace quillbook::run
