// Opens folders below the output folder by their relative path, one element
// at a time, never following a link and never entering another mount: what
// every walk and removal inside the output folder goes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillbook::site {

/// The mount id of the file open at `fd` (statx), or 0 when the system cannot tell.
std::uint64_t MountIdOf(int fd);

/// A cursor on one folder below `root`, kept open between calls, so that walks
/// through sibling entries open each folder once.
class FolderCursor {
 public:
  /// `root` stays the caller's; `mount` is its mount id.
  FolderCursor(int root, std::uint64_t mount) : root_(root), mount_(mount) {}
  ~FolderCursor();
  FolderCursor(const FolderCursor&) = delete;
  FolderCursor& operator=(const FolderCursor&) = delete;

  /// The descriptor of the folder `folder` ("" the root, elements joined by
  /// "/"), owned by the cursor and valid until the next call; or minus the
  /// errno: ENOTDIR for a file or link on the way, EXDEV for a mount point.
  int Open(std::string_view folder);

 private:
  int root_;
  std::uint64_t mount_;
  std::string cached_;  ///< the folder open at fd_
  int fd_ = -1;         ///< -1: none open
};

}  // namespace quillbook::site
