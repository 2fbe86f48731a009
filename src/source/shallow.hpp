// The commits a shallow clone holds without their parents.
#pragma once

#include <git2/oid.h>

#include <string>
#include <unordered_set>

#include "source/object_id.hpp"
#include "util/error.hpp"

namespace quillbook::git {

/// A set of commit ids.
using OidSet = std::unordered_set<git_oid, OidHash, OidEqual>;

/// The commits listed in the "shallow" file of the folder `commonDir` (one id
/// per line), which are read as commits without parents; empty when there is
/// no such file. Lines that hold no id are passed over.
Result<OidSet> ReadShallow(const std::string& commonDir);

}  // namespace quillbook::git
