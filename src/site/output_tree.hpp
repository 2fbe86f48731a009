// The one module that writes into the output tree. It holds an open
// descriptor of the output folder and makes every folder, file and link
// relative to it, one path element at a time, never following a link: a link
// planted in the output folder is never written through, and every file of a
// run is new (the folder was emptied), so any clash is "file exists".
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "site/file_system.hpp"
#include "site/output_names.hpp"
#include "util/error.hpp"

namespace quillbook::site {

/// A page written ahead into an unnamed file of the output folder and named
/// later by the writer; closed (and gone) unless named.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  explicit operator bool() const { return fd_ >= 0; }

 private:
  friend class OutputTree;
  explicit StagedFile(int fd) : fd_(fd) {}
  int fd_ = -1;  ///< the open unnamed file; -1: none
};

/// The output folder, open. Folders are made as entries need them (mode 0755
/// before the umask); a folder that cannot be made keeps the first cause, which
/// every write into it reports. Only Stage may be called from several threads;
/// everything else belongs to the writer.
class OutputTree {
 public:
  /// Opens the folder `out` (which the caller made; `made` is the errno of
  /// making it, 0 when that went well). Never fails: when the folder cannot
  /// be opened, every write reports why (the making's cause first). Every
  /// system call that writes goes through `fs`.
  static OutputTree Open(const std::string& out, int made = 0, FileSystem& fs = SystemFileSystem());

  OutputTree(OutputTree&& other) noexcept;
  OutputTree& operator=(OutputTree&&) = delete;
  OutputTree(const OutputTree&) = delete;
  OutputTree& operator=(const OutputTree&) = delete;
  ~OutputTree();

  /// Creates the new file `path` with `mode` (before the umask), its folders
  /// first, and writes all of `bytes`. Errors read "open <path>: <reason>"
  /// (also for a folder that cannot be made, and "file exists" for a taken
  /// name) or "write <path>: <reason>".
  Status WriteFile(const OutputPath& path, std::string_view bytes, mode_t mode);

  /// Makes `folder` (below the output folder) and its parents now; a failure
  /// is kept and reported by the first write into it.
  void MakeFolder(const std::string& folder) { Folder(folder); }

  /// Creates the symbolic link `link` pointing at `target`, its folders first.
  /// Errors read "symlink <target> <link>: <reason>".
  Status Symlink(const std::string& target, const OutputPath& link);

  /// Writes `bytes` into a new unnamed file of the output folder with `mode`.
  /// Empty when that cannot be done (a file system without unnamed files, no
  /// output folder, a full disk): the caller then writes the file with WriteFile.
  /// Safe to call from several threads.
  StagedFile Stage(std::string_view bytes, mode_t mode) const;

  /// Gives the staged file the new name `path`, its folders first; false when
  /// that fails for any reason (the name is taken, a folder cannot be made),
  /// and nothing is named. Either way the staged file is closed afterwards.
  bool Name(StagedFile&& file, const OutputPath& path);

 private:
  OutputTree(FileSystem& fs, int root, int rootError) : fs_(&fs), root_(rootError ? -1 : root), rootError_(rootError) {}
  /// The descriptor of `folder` (below the output folder), made as needed, or
  /// minus the errno that keeps it from being made or opened.
  int Folder(const std::string& folder);

  FileSystem* fs_;                               ///< the system calls that write
  int root_ = -1;                                ///< the output folder; -1 when it cannot be opened
  int rootError_ = 0;                            ///< why it cannot be opened
  std::size_t outSize_ = 0;                      ///< length of the output folder's text
  std::string cached_;                           ///< the folder last opened below the root ("" none)
  int cachedFd_ = -1;                            ///< its descriptor
  std::unordered_map<std::string, int> failed_;  ///< folders that cannot be made, with the first cause
};

}  // namespace quillbook::site
