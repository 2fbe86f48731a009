// Repositories made with the git command line through sh, with fixed author
// names and dates so that every run builds the same objects.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace quillbook::testing {

/// Runs `command` with sh in folder `dir` and a fixed git environment; returns
/// its standard output with one trailing line break removed. Fails the test
/// (and returns "") when the command fails.
std::string Sh(const std::string& dir, const std::string& command);

/// Quotes `text` for sh.
std::string Quote(const std::string& text);

/// Writes `bytes` to `path`, creating the folders leading to it.
void WriteFile(const std::string& path, const std::string& bytes);

/// A working-tree repository in a folder of its own, changed through sh
/// command lines (the shared GitRepo runs git without a shell).
class ShellRepo {
 public:
  /// `git init` in `dir` (created when missing), branch "main".
  explicit ShellRepo(std::string dir);
  const std::string& dir() const { return dir_; }

  /// Writes a file of the working tree (path relative to it).
  void Write(const std::string& path, const std::string& bytes) const;
  /// Removes a file of the working tree.
  void Remove(const std::string& path) const;
  /// Stages everything and commits (also when nothing changed); the author
  /// time is `seconds` with offset `offset` (for example "+0200"). Returns the
  /// commit id.
  std::string Commit(const std::string& message, long seconds = 1700000000, const std::string& offset = "+0000") const;
  /// Applies `changes` (path -> content; nullopt deletes) and commits.
  std::string CommitChanges(const std::map<std::string, std::optional<std::string>>& changes,
                            const std::string& message, long seconds = 1700000000) const;
  /// Runs a git command in the repository and returns its output.
  std::string Git(const std::string& args) const;
  /// Writes a raw object of `type` with exactly `bytes` and returns its id.
  std::string HashObject(const std::string& type, const std::string& bytes) const;
  /// The path of the loose object file of `id` (it need not exist).
  std::string LooseObjectPath(const std::string& id) const;

 private:
  std::string dir_;
};

/// One entry of a tree written byte by byte.
struct RawEntry {
  std::string mode;  ///< octal text, for example "100644" or "40000"
  std::string name;  ///< any bytes except NUL
  std::string id;    ///< 40 hex digits
};

/// The bytes of a tree object holding `entries` in the given order.
std::string TreeBytes(const std::vector<RawEntry>& entries);

}  // namespace quillbook::testing
