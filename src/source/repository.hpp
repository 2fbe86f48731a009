// Locating a repository's data folder and opening its object store.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "source/object_store.hpp"
#include "util/error.hpp"

namespace quillbook::git {

/// Where a repository's data lives.
struct DataFolders {
  std::string dataDir;    ///< absolute path of the data folder (HEAD)
  std::string commonDir;  ///< the folder holding objects, shared references and config; dataDir outside worktrees
};

/// An opened repository: where its data lives and its objects.
struct Repository {
  std::string dataDir;                   ///< absolute path of the data folder
  std::string commonDir;                 ///< objects, shared references, config (dataDir unless a worktree)
  std::shared_ptr<ObjectStore> objects;  ///< the common folder's object store
};

/// The data folders of the repository in the (already absolute) folder
/// `folder`: its ".git" folder, or the folder a "gitdir: " file names, else
/// the folder itself (bare); with the folder its "commondir" entry names, if
/// any (a worktree). Nothing is checked to exist beyond what is read.
Result<DataFolders> FindDataFolders(const std::string& folder);

/// Opens the repository in folder `path`, made absolute (a leading "~" is
/// expanded by the run, not here): the ".git" folder or "gitdir: " file inside
/// it, else the folder itself (bare); a worktree's "commondir" is followed. Parent folders are never searched.
/// A repository whose objects are not named by SHA-1 is refused. Error texts
/// are the causes, without the reader's prefix.
Result<Repository> OpenRepository(std::string_view path);

}  // namespace quillbook::git
