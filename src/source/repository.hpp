// Locating a repository's data folder and opening its object store.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "source/object_store.hpp"
#include "util/error.hpp"

namespace quillbook::git {

/// An opened repository: where its data lives and its objects.
struct Repository {
  std::string dataDir;                   ///< absolute path of the data folder
  std::shared_ptr<ObjectStore> objects;  ///< the data folder's object store
};

/// Opens the repository in folder `path`: "~" expansion, made absolute, the
/// ".git" folder or "gitdir: " file inside it, else the folder itself (bare).
/// Parent folders are never searched and a "commondir" entry is not followed.
/// Error texts are the causes, without the reader's prefix.
Result<Repository> OpenRepository(std::string_view path);

}  // namespace quillbook::git
