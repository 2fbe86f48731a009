// Reading loose objects ("objects/xx/yyyy…" files) with the header checked.
#pragma once

#include <git2/oid.h>
#include <git2/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "util/error.hpp"

namespace quillbook::git {

/// A loose object's type and content.
struct LooseObject {
  git_object_t type = GIT_OBJECT_INVALID;
  std::string data;  ///< the content after the header
};

/// The object `id` from its loose file in `objectsDir`; nullopt when there is
/// no such file. A file whose header does not name a known type and the exact
/// length of the content that follows is an error, not an object.
Result<std::optional<LooseObject>> ReadLooseObject(const std::string& objectsDir, const git_oid& id);

/// The length its header declares for the loose object `id` in `objectsDir`,
/// read from the start of its file only; nullopt when there is no such file
/// or its start is no header. ReadLooseObject refuses an object whose content
/// differs from this length.
std::optional<std::size_t> LooseObjectSize(const std::string& objectsDir, const git_oid& id);

/// True when `objectsDir` holds a loose file for `id`.
bool HasLooseObject(const std::string& objectsDir, const git_oid& id);

}  // namespace quillbook::git
