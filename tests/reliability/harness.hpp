// The shared helpers (temporary folder, program runner, log lines, file
// helpers, Git repositories) under the names the reliability tests use.
#pragma once

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::reliability {

using testing::AsNobody;
using testing::CanRunAsNobody;
using testing::FatalLine;
using testing::GitEnv;
using testing::GitRepo;
using testing::LastLogLine;
using testing::Listing;
using testing::LogLines;
using testing::Outcome;
using testing::ProgramPath;
using testing::Quillbook;
using testing::ReadAll;
using testing::RunOptions;
using testing::RunProgram;
using testing::TempDir;
using testing::TreeEntry;
using testing::WriteAll;

}  // namespace quillbook::reliability
