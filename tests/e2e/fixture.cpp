/*
 * Builds Git histories for the tests by running the real git program. File changes go straight to
 * disk and enter history only at the next Commit. Every git call goes through Git, which fixes
 * configuration, identity and date, so the same steps give the same commit ids.
 */
#include "e2e/fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quillbook::testing {
namespace fs = std::filesystem;

GitRepo::GitRepo(std::string dir) : dir_(std::move(dir)) {
  fs::create_directories(dir_);
  Git({"init", "-q", "-b", "main"});
}

void GitRepo::Write(const std::string& name, const std::string& bytes) const { WriteAll(dir_ + "/" + name, bytes); }

void GitRepo::Remove(const std::string& name) const { fs::remove(dir_ + "/" + name); }

std::string GitRepo::Commit(const std::string& message, const Signature& who) const {
  Git({"add", "-A"}, who);
  // Without --allow-empty an unchanged tree would make git fail, and Git would then abort the test
  // program.
  Git({"commit", "-q", "--allow-empty", "-m", message}, who);
  std::string id = Git({"rev-parse", "HEAD"}, who);
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

std::string GitRepo::Git(const std::vector<std::string>& args, const Signature& who) const {
  // Signing could ask for a key, and line-ending conversion could change the committed bytes.
  std::vector<std::string> argv{"git", "-c", "commit.gpgsign=false", "-c", "core.autocrlf=false"};
  argv.insert(argv.end(), args.begin(), args.end());
  const Outcome o = RunProgram(argv, dir_,
                               {{"GIT_CONFIG_GLOBAL", "/dev/null"},
                                {"GIT_CONFIG_NOSYSTEM", "1"},
                                {"GIT_AUTHOR_NAME", who.name},
                                {"GIT_AUTHOR_EMAIL", "author@example.org"},
                                {"GIT_AUTHOR_DATE", who.date},
                                {"GIT_COMMITTER_NAME", who.name},
                                {"GIT_COMMITTER_EMAIL", "author@example.org"},
                                {"GIT_COMMITTER_DATE", who.date}});
  // A git that cannot be started also ends here, because its status stays -1.
  if (o.status != 0) {
    std::fprintf(stderr, "git failed (%d): %s\n", o.status, o.err.c_str());
    std::abort();
  }
  return o.out;
}

}  // namespace quillbook::testing
