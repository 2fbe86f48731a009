// One complete generation: output folder reset, source read, pages, copies, links, stylesheet.
#pragma once

#include <string>

#include "util/error.hpp"

namespace quillbook::run {

/// The parsed command line the run reads.
struct Settings {
  std::string path = "content";  ///< the content folder
  std::string out = "./public";  ///< the output folder, emptied and filled
  bool no_git = false;           ///< read the folder's current state instead of the history
};

/// Runs one generation; the first error ends it.
Status action(const Settings& settings);

}  // namespace quillbook::run
