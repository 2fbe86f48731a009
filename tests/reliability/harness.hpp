// What the reliability tests read from a run's log, and the shared helpers
// (temporary folder, program runner, file helpers, Git repositories) under the names they use.
#pragma once

#include <string>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::reliability {

using testing::AsNobody;
using testing::CanRunAsNobody;
using testing::GitEnv;
using testing::GitRepo;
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

/// The last line of `text` (without its line feed), with the log time removed
/// when it is a log line ("FTL Error wile generate Page error=...").
std::string LastLogLine(const std::string& text);

/// The fatal line for `error`, as the log prints it with NO_COLOR.
std::string FatalLine(const std::string& error);

}  // namespace quillbook::reliability
