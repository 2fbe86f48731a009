#include "source/folder_blob.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillbook {
namespace {

constexpr std::string_view kReplaced = "replaced since the content folder was listed";
constexpr std::string_view kChanged = "changed since the content folder was listed";

/// Closes the descriptor it holds when it goes out of scope.
struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

// `relative` opened beneath `root` through no link at all: the listing
// resolved every link, so a link met now was put there since. Falls back to
// a plain open that does not follow a last link where the kernel has no
// openat2; the identity check then tells whether it is the file listed.
int OpenListed(int root, const std::string& relative) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR || errno == EAGAIN) continue;
    if (errno != ENOSYS) return -1;
    int plain;
    do {
      plain = ::openat(root, relative.c_str(), static_cast<int>(how.flags));
    } while (plain < 0 && errno == EINTR);
    return plain;
  }
}

Error Text(const std::string& shown, std::string_view reason) {
  std::string t = "read " + shown + ": ";
  t += reason;
  return Error(std::move(t));
}

}  // namespace

FolderRoot::~FolderRoot() {
  if (fd_ >= 0) ::close(fd_);
}

bool SameAsListed(const struct stat& st, const ListedFile& listed) {
  return S_ISREG(st.st_mode) && st.st_dev == listed.dev && st.st_ino == listed.ino &&
         static_cast<std::size_t>(st.st_size) == listed.size && st.st_mtim.tv_sec == listed.mtime.tv_sec &&
         st.st_mtim.tv_nsec == listed.mtime.tv_nsec;
}

FolderBlob::FolderBlob(std::shared_ptr<const FolderRoot> root, std::string relative, std::string shown,
                       ListedFile listed)
    : root_(std::move(root)), relative_(std::move(relative)), shown_(std::move(shown)), listed_(listed) {}

Result<Bytes> FolderBlob::Read() const {
  const Closer file{OpenListed(root_->fd(), relative_)};
  if (file.fd < 0) {
    // A link where the listing found none, or a path that now leads outside.
    if (errno == ELOOP || errno == EXDEV) return Fail(Text(shown_, kReplaced));
    return Fail(PathError("open", shown_, errno));
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return Fail(PathError("read", shown_, errno));
  if (st.st_dev != listed_.dev || st.st_ino != listed_.ino || !S_ISREG(st.st_mode)) {
    return Fail(Text(shown_, kReplaced));
  }
  if (!SameAsListed(st, listed_)) return Fail(Text(shown_, kChanged));
  // Exactly the listed length; a byte more, or fewer, means it changed
  // while it was read.
  auto bytes = std::make_shared<std::string>(listed_.size, '\0');
  std::size_t got = 0;
  char extra = 0;
  for (;;) {
    const bool inside = got < bytes->size();
    const ssize_t n = inside ? ::read(file.fd, bytes->data() + got, bytes->size() - got) : ::read(file.fd, &extra, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(PathError("read", shown_, errno));
    if (n == 0) break;
    if (!inside) return Fail(Text(shown_, kChanged));
    got += static_cast<std::size_t>(n);
  }
  if (got != bytes->size()) return Fail(Text(shown_, kChanged));
  return Bytes(std::move(bytes));
}

}  // namespace quillbook
