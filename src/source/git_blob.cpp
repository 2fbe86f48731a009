#include "source/git_blob.hpp"

#include "source/object_id.hpp"

namespace quillbook::git {

Result<Bytes> GitBlob::Read() const {
  auto raw = objects_->Read(id_);
  if (!raw) return std::unexpected(raw.error());
  if (raw->type() != GIT_OBJECT_BLOB) return Fail("object " + OidText(id_) + " is not a blob");
  return std::make_shared<const std::string>(raw->data());
}

}  // namespace quillbook::git
