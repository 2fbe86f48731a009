// The fields of a raw commit object that the history reader uses.
#pragma once

#include <git2/oid.h>

#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quillbook::git {

/// One commit as stored.
struct Commit {
  git_oid id{};                  ///< the commit's own id
  git_oid tree{};                ///< its root tree
  std::vector<git_oid> parents;  ///< in stored order, first parent first
  std::string author;            ///< value of the first "author" header; empty when there is none
  std::string message;           ///< every byte after the empty line that ends the headers
};

/// Decodes the bytes of a commit object. The headers must start with a "tree"
/// line, optionally followed by "parent" lines; other headers are free.
Result<Commit> ParseCommit(const git_oid& id, std::string_view data);

}  // namespace quillbook::git
