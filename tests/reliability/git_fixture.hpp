// Git repositories for the reliability tests, made with the git program and
// its plumbing, so that tests can build any object (names the porcelain
// refuses, trees thousands of levels deep, commits without a tree) and then
// damage the result.
#pragma once

#include <string>
#include <vector>

#include "reliability/harness.hpp"

namespace quillbook::reliability {

/// One entry of a tree object.
struct Entry {
  std::string mode;  ///< "100644", "100755", "120000", "40000" or "160000"
  std::string name;  ///< raw bytes; anything but NUL
  std::string id;    ///< 40 hex digits
};

/// A repository in a folder (a working copy, or bare).
class Repo {
 public:
  /// Makes a repository with the branch "main" in `dir`.
  explicit Repo(std::string dir, bool bare = false);

  /// Runs git with `args`, `input` on standard input; returns standard output
  /// without a trailing line feed. A failing git fails the test.
  std::string Git(const std::vector<std::string>& args, const std::string& input = "") const;

  /// Working-tree changes and commits through the porcelain.
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Commit(const std::string& message) const;

  /// Objects written directly: a blob, a tree of `entries` (written in the
  /// given order, unchecked) and a commit with exactly the header lines given.
  std::string Blob(const std::string& bytes) const;
  std::string Tree(const std::vector<Entry>& entries) const;
  std::string RawCommit(const std::string& body) const;
  /// A well-formed commit of `tree` with `parents`; the author line is
  /// "A U Thor <author@example.org> 1700000000 +0100" unless given.
  std::string MakeCommit(const std::string& tree, const std::vector<std::string>& parents,
                         const std::string& message,
                         const std::string& author = "A U Thor <author@example.org> 1700000000 +0100") const;
  /// Points the branch "main" (which HEAD names) at `commit`.
  void SetMain(const std::string& commit) const;

  /// The path of loose object `id`.
  std::string ObjectPath(const std::string& id) const;
  /// The data folder (".git" of a working copy, the folder itself when bare).
  const std::string& git_dir() const { return git_dir_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string git_dir_;
};

/// Environment for git runs: no user or system configuration, fixed identity and dates.
testing::EnvChanges GitEnv();

}  // namespace quillbook::reliability
