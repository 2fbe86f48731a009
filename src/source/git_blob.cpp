#include "source/git_blob.hpp"

#include "source/object_id.hpp"

namespace quillbook::git {

Result<Bytes> GitBlob::Read() const {
  auto raw = objects_->Read(id_);
  if (!raw) {
    if (!objects_->Exists(id_)) return Fail(MissingObject(*objects_, id_, *path_, commit_));
    return Fail(raw.error());
  }
  if (raw->type() != GIT_OBJECT_BLOB) return Fail("object " + OidText(id_) + " is not a blob");
  return std::make_shared<const std::string>(raw->data());
}

std::string GitBlob::ContentId() const { return "git blob " + OidText(id_); }

}  // namespace quillbook::git
