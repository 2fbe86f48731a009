/*
 * Fetches one blob's bytes from the object store on every read and remembers only its length.
 */
#include "source/git_blob.hpp"

#include "source/object_id.hpp"

namespace quillbook::git {

Result<Bytes> GitBlob::Read() const {
  auto raw = objects_->Read(id_);
  if (!raw) {
    // Checked only after a failed read, to tell an absent object from an unreadable one.
    if (!objects_->Exists(id_)) return Fail(MissingObject(*objects_, id_, *path_, commit_));
    return Fail(raw.error());
  }
  if (raw->type() != GIT_OBJECT_BLOB) return Fail("object " + OidText(id_) + " is not a blob");
  return std::make_shared<const std::string>(raw->data());
}

std::optional<std::size_t> GitBlob::Size() const {
  const std::uint64_t known = size_.load(std::memory_order_relaxed);
  if (known != kUnread) return static_cast<std::size_t>(known);
  const auto size = objects_->Size(id_);
  // A failed lookup leaves kUnread in place, so the next call asks the store again.
  if (size) size_.store(*size, std::memory_order_relaxed);
  return size;
}

std::string GitBlob::ContentId() const { return "git blob " + OidText(id_); }

}  // namespace quillbook::git
