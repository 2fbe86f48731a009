// md2html: converts Markdown on standard input to an HTML fragment on standard output.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "markdown/markdown.hpp"

namespace {

/// The size of a huge page of memory.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

/// Standard input, read whole. A regular file of a huge page or more is read
/// into one private mapping of its size, aligned to and advised for huge
/// pages: the kernel then fills it in a few page faults instead of one per
/// 4 KB. Anything else grows a string.
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (map_ != nullptr) munmap(map_, map_size_);
  }

  /// Reads to the end of `fd`; false (errno set) when a read fails.
  bool ReadAll(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      const auto size = static_cast<std::size_t>(st.st_size);
      if (size + 1 >= kHugePage && Map(size + 1)) {
        // One byte more than the file: a read that fills it means the file grew.
        for (;;) {
          const ssize_t n = read(fd, data_ + size_, capacity_ - size_);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return false;
          if (n == 0) return true;
          size_ += static_cast<std::size_t>(n);
          if (size_ == capacity_) break;
        }
        text_.assign(data_, size_);
        munmap(map_, map_size_);
        map_ = data_ = nullptr;
        size_ = 0;
      } else {
        text_.reserve(size + 1);
      }
    }
    for (;;) {
      if (text_.capacity() - text_.size() < 4096) text_.reserve(2 * text_.capacity() + 65536);
      ssize_t n = 0;
      const std::size_t old = text_.size();
      // Read into the string's spare room without zeroing it first.
      text_.resize_and_overwrite(text_.capacity(), [&](char* p, std::size_t cap) {
        n = read(fd, p + old, cap - old);
        return old + (n > 0 ? static_cast<std::size_t>(n) : 0);
      });
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0;
    }
  }

  std::string_view text() const { return map_ != nullptr ? std::string_view(data_, size_) : std::string_view(text_); }

 private:
  /// Maps `capacity` bytes starting on a huge page boundary; false when that
  /// fails. Only whole huge pages are advised: a last part that would fill
  /// one only partly keeps small pages, so no more memory is used than read.
  bool Map(std::size_t capacity) {
    map_size_ = capacity + kHugePage;
    void* p = mmap(nullptr, map_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    map_ = static_cast<char*>(p);
    const auto at = reinterpret_cast<std::uintptr_t>(map_);
    data_ = map_ + (((at + kHugePage - 1) & ~(kHugePage - 1)) - at);
    madvise(data_, capacity & ~(kHugePage - 1), MADV_HUGEPAGE);  // a hint: without it all works the same
    capacity_ = capacity;
    return true;
  }

  char* map_ = nullptr;       ///< the mapping (nullptr: none, the text is text_)
  std::size_t map_size_ = 0;  ///< its length
  char* data_ = nullptr;      ///< where the text starts in it, on a huge page boundary
  std::size_t capacity_ = 0;  ///< the bytes of the text it may hold
  std::size_t size_ = 0;      ///< the bytes read into it
  std::string text_;          ///< the text when there is no mapping
};

/// Writes all of `bytes` to `fd`; false (errno set) when a write fails.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  quillbook::markdown::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-hard-wraps") == 0) {
      options.hard_wraps = false;
    } else if (std::strcmp(argv[i], "--xhtml") == 0) {
      options.xhtml = true;
    } else if (std::strcmp(argv[i], "--commonmark") == 0) {
      options.extensions = false;
    } else {
      std::fprintf(stderr, "usage: md2html [--no-hard-wraps] [--xhtml] [--commonmark] < in.md > out.html\n");
      return 2;
    }
  }
  Input input;
  if (!input.ReadAll(STDIN_FILENO)) {
    std::perror("md2html: read");
    return 1;
  }
  // The output goes out in pieces as it is written, through one reused buffer.
  bool written = true;
  quillbook::markdown::RenderInPieces(input.text(), options, [&written](std::string_view piece) {
    if (written && !WriteAll(STDOUT_FILENO, piece)) {
      std::perror("md2html: write");
      written = false;
    }
  });
  return written ? 0 : 1;
}
