#include "e2e/fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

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
  Git({"commit", "-q", "--allow-empty", "-m", message}, who);
  std::string id = Git({"rev-parse", "HEAD"}, who);
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

std::string GitRepo::Git(const std::vector<std::string>& args, const Signature& who) const {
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
  if (o.status != 0) {
    std::fprintf(stderr, "git failed (%d): %s\n", o.status, o.err.c_str());
    std::abort();
  }
  return o.out;
}

std::map<std::string, std::string> Listing(const std::string& root) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (it->is_symlink()) entries[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) entries[rel] = "dir";
    else entries[rel] = "file";
  }
  return entries;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> LogLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(err)) {
    const auto space = line.find(' ');
    lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return lines;
}

Outcome Quillbook(const std::string& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> argv{ProgramPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, cwd, {{"NO_COLOR", "1"}});
}

}  // namespace quillbook::testing
