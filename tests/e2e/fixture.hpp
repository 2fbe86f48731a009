// Small content trees for end-to-end runs: Git repositories made with the git
// program (fixed authors and dates).
#pragma once

#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {

/// Who made a commit and when, as git reads it from GIT_AUTHOR_DATE.
struct Signature {
  std::string name = "Ada";
  std::string date = "2024-03-09T08:15:30+01:00";
};

/// A Git working copy in a folder, changed and committed through the git program.
class GitRepo {
 public:
  /// Makes an empty repository with the branch "main" in `dir`.
  explicit GitRepo(std::string dir);

  /// Writes a working-tree file (folders made as needed).
  void Write(const std::string& name, const std::string& bytes) const;
  /// Deletes a working-tree file.
  void Remove(const std::string& name) const;
  /// Stages everything and commits it; returns the new commit's id.
  std::string Commit(const std::string& message, const Signature& who = {}) const;
  /// Runs git with `args` in the working copy; returns its standard output.
  std::string Git(const std::vector<std::string>& args, const Signature& who = {}) const;

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;  ///< the working copy
};

}  // namespace quillbook::testing
