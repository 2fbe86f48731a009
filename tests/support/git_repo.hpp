// Git repositories made with the git program, with fixed names and dates so
// that every run builds the same objects: the one repository fixture of the
// tests, driven by argument lists or by shell command lines. Besides commits through the
// porcelain, objects can be written directly (names the porcelain refuses,
// trees thousands of levels deep, commits without a tree) and then damaged.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace quillbook::testing {

/// Who makes a commit and when, as git reads GIT_AUTHOR_DATE.
struct Signature {
  std::string name = "A U Thor";
  std::string date = "1700000000 +0100";
};

/// One entry of a tree object.
struct TreeEntry {
  std::string mode;  ///< "100644", "100755", "120000", "40000" or "160000"
  std::string name;  ///< raw bytes; anything but NUL
  std::string id;    ///< 40 hex digits
};

/// The environment of git runs: no user or system configuration, `who` as
/// author and committer (mail author@example.org), local repositories only.
EnvChanges GitEnv(const Signature& who = {});

/// Runs `command` with sh in folder `dir` and the git environment GitEnv();
/// returns its standard output with one trailing line feed removed. A failing
/// command fails the test (and gives "").
std::string Sh(const std::string& dir, const std::string& command);

/// Quotes `text` for sh.
std::string Quote(const std::string& text);

/// The bytes of a tree object holding `entries` in the given order.
std::string TreeBytes(const std::vector<TreeEntry>& entries);

/// A repository in a folder (a working copy, or bare).
class GitRepo {
 public:
  /// Makes a repository with the branch "main" in `dir` (created when missing).
  explicit GitRepo(std::string dir, bool bare = false);

  /// Runs git with `args` and `input` on standard input, `who` as author and
  /// committer; returns standard output without trailing line feeds. A failing
  /// git fails the test.
  std::string Git(const std::vector<std::string>& args, const std::string& input = "", const Signature& who = {}) const;

  /// Writes a working-tree file (folders made as needed).
  void Write(const std::string& name, const std::string& bytes) const;
  /// Deletes a working-tree file.
  void Remove(const std::string& name) const;
  /// Stages everything and commits it (also when nothing changed); returns the commit id.
  std::string Commit(const std::string& message, const Signature& who = {}) const;
  /// Applies `changes` (path -> content; nullopt deletes), then stages and
  /// commits everything in one shell, the author time `seconds` (+0000).
  std::string CommitChanges(const std::map<std::string, std::optional<std::string>>& changes,
                            const std::string& message, long seconds = 1700000000) const;
  /// Runs a shell command line in the repository's folder (Sh).
  std::string Sh(const std::string& command) const;

  /// Objects written directly: a blob, a tree of `entries` (written in the
  /// given order, unchecked) and a commit with exactly the header lines given.
  std::string Blob(const std::string& bytes) const;
  std::string Tree(const std::vector<TreeEntry>& entries) const;
  std::string RawCommit(const std::string& body) const;
  /// The tree of one file `bytes` at `path`, every folder on the way made:
  /// written by one `git fast-import` into a pack (a tree thousands of levels
  /// deep takes seconds as loose objects). It leaves a commit of that tree on
  /// "main", for SetMain to replace.
  std::string PathTree(const std::string& path, const std::string& bytes) const;
  /// A well-formed commit of `tree` with `parents`; the author line is
  /// "A U Thor <author@example.org> 1700000000 +0100" unless given.
  std::string MakeCommit(const std::string& tree, const std::vector<std::string>& parents, const std::string& message,
                         const std::string& author = "A U Thor <author@example.org> 1700000000 +0100") const;
  /// Points the branch "main" (which HEAD names) at `commit`.
  void SetMain(const std::string& commit) const;

  /// The path of loose object `id` (it need not exist).
  std::string ObjectPath(const std::string& id) const;
  /// The data folder (".git" of a working copy, the folder itself when bare).
  const std::string& git_dir() const { return git_dir_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string git_dir_;
};

}  // namespace quillbook::testing
