// The symbolic link under a file's plain name that points at its latest page or copy.
#pragma once

#include <string>

#include "model/file.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// Where the latest link of a file stands and what it points at.
struct LatestLink {
  std::string path;    ///< "<out>/<folder>/N.html", "<out>/<folder>/N.E" or "<out>/<folder>/N"
  std::string target;  ///< "./N_H.html", "./N_H.E" or "./N_H", relative to the link's folder

  /// The link of `file` below `out`, H being the hash of its last version.
  static LatestLink Of(const File& file, const std::string& out);
};

/// Creates the link; fails with "symlink <target> <path>: <reason>".
Status MakeLatestLink(const LatestLink& link);

}  // namespace quillbook::run
