#include "site/record_journal.hpp"

#include <cerrno>

#include "site/output_record.hpp"

namespace quillbook::site {
namespace {

/// Entries that may wait for their confirmation: what a run that ends in
/// between leaves for the next one to look up on disk.
constexpr std::size_t kConfirmEvery = 256;

}  // namespace

Journal::Journal(Journal&& other) noexcept
    : fs_(other.fs_),
      fd_(other.fd_),
      shown_(std::move(other.shown_)),
      pending_(other.pending_),
      spoiled_(other.spoiled_),
      broken_(other.broken_) {
  other.fd_ = -1;
}

Journal& Journal::operator=(Journal&& other) noexcept {
  if (this != &other) {
    Close();
    fs_ = other.fs_;
    fd_ = other.fd_;
    shown_ = std::move(other.shown_);
    pending_ = other.pending_;
    spoiled_ = other.spoiled_;
    broken_ = other.broken_;
    other.fd_ = -1;
  }
  return *this;
}

Journal::~Journal() { Close(); }

void Journal::Close() {
  if (fd_ < 0) return;
  if (pending_ > 0 && !spoiled_) (void)Confirm();
  fs_->Close(fd_);
  fd_ = -1;
}

Status Journal::Append(std::string_view line) {
  if (fd_ < 0 || broken_) return Fail(PathError("write", shown_, fd_ < 0 ? EBADF : EIO));
  const std::size_t size = line.size();
  while (!line.empty()) {
    const ssize_t n = fs_->Write(fd_, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      // A line cut short would run into the next one: nothing more is written.
      if (line.size() != size) broken_ = true;
      return Fail(PathError("write", shown_, err));
    }
    line.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status Journal::Intend(std::string_view line) {
  if (pending_ >= kConfirmEvery) {
    if (auto ok = Confirm(); !ok) return ok;
  }
  if (auto ok = Append(line); !ok) return ok;
  ++pending_;
  return {};
}

Status Journal::Confirm() {
  if (spoiled_) return Fail(PathError("write", shown_, EIO));
  if (pending_ == 0) return {};
  if (auto ok = Append(ConfirmLine()); !ok) return ok;
  pending_ = 0;
  return {};
}

}  // namespace quillbook::site
