// A file written ahead into an unnamed file of the output folder's file
// system and named later: the costly part of writing a file (its inode and the
// copy of its bytes) can run on any thread, while its name appears only when
// the writer gives it, in list order.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quillbook::run {

/// An unnamed file holding a page's bytes; closed (and gone) unless linked.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  /// Writes `bytes` with one write into a new unnamed file in folder `dir`,
  /// with `mode` (before the umask). Empty when that cannot be done (a file
  /// system without unnamed files, a missing folder, a full disk): the caller
  /// then writes the file the ordinary way.
  static StagedFile Write(const std::string& dir, std::string_view bytes, mode_t mode);

  /// Names the file `path`; false when that fails for any reason (the name is
  /// taken, its folder is missing or on another file system), and the file
  /// stays unnamed. Either way the file is closed afterwards.
  bool Link(const std::string& path);

  explicit operator bool() const { return fd_ >= 0; }

 private:
  explicit StagedFile(int fd) : fd_(fd) {}
  int fd_ = -1;  ///< the open unnamed file; -1: none
};

}  // namespace quillbook::run
