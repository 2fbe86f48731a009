// The few settings of a repository's "config" file that decide how it is read.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quillbook::git {

/// What the reader needs to know of a repository's configuration.
struct GitConfig {
  std::string objectFormat;    ///< extensions.objectformat, lower case; empty: SHA-1
  std::string promisorRemote;  ///< a remote that may hold objects absent here (a partial clone); empty: none
};

/// Reads the settings from the text of a config file. Sections and keys are
/// compared without regard to case, subsection names ("remote \"name\"") exactly.
GitConfig ParseGitConfig(std::string_view text);

/// Reads "<dataDir>/config" (absent: the defaults).
Result<GitConfig> ReadGitConfig(const std::string& dataDir);

}  // namespace quillbook::git
