/*
 * Builds test repositories by running git through `popen` and sh, and by laying out object bytes
 * by hand where git's normal commands would refuse the shape. Each git call here goes through
 * `Sh`, which enters the folder and exports a fixed environment before the command.
 * `CommitChanges` edits the working tree and then relies on `Commit` to stage it, while
 * `TreeBytes` makes input for `HashObject`, which stores it and returns an id for later commands.
 * A failing command is recorded as a test failure and gives an empty string, so the caller keeps
 * running.
 */
#include "git_fixture.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillbook::testing {

namespace fs = std::filesystem;

// Inside single quotes sh treats no character specially except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Sh(const std::string& dir, const std::string& command) {
  const std::string full =
      "cd " + Quote(dir) +
      " && GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME='A U Thor' "
      "GIT_AUTHOR_EMAIL=author@example.org GIT_COMMITTER_NAME='C O Mitter' "
      "GIT_COMMITTER_EMAIL=committer@example.org GIT_COMMITTER_DATE='1700000000 +0000' "
      "GIT_ALLOW_PROTOCOL=file; export GIT_CONFIG_NOSYSTEM GIT_CONFIG_GLOBAL GIT_AUTHOR_NAME "
      "GIT_AUTHOR_EMAIL GIT_COMMITTER_NAME GIT_COMMITTER_EMAIL GIT_COMMITTER_DATE GIT_ALLOW_PROTOCOL; " +
      command;
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "popen failed: " << command;
    return {};
  }
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // Called after the output has been read to its end, so the command cannot be stuck on a full
  // pipe. A command ended by a signal has no exit code, hence the separate test.
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "command failed: " << command << "\n" << out;
    return {};
  }
  // With the line break gone, an id printed by git can be joined straight into the next command.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

ShellRepo::ShellRepo(std::string dir) : dir_(std::move(dir)) {
  fs::create_directories(dir_);
  // The branch name is given because git's default can be configured. Without line-ending
  // conversion the stored blobs hold exactly the bytes written.
  Sh(dir_, "git init -q -b main . && git config core.autocrlf false && git config core.symlinks true");
}

void ShellRepo::Write(const std::string& path, const std::string& bytes) const { WriteFile(dir_ + "/" + path, bytes); }

void ShellRepo::Remove(const std::string& path) const { fs::remove(dir_ + "/" + path); }

std::string ShellRepo::Commit(const std::string& message, long seconds, const std::string& offset) const {
  const std::string date = std::to_string(seconds) + " " + offset;
  // The date assignment applies to `git commit` alone, so the committer date keeps its fixed value
  // from `Sh`.
  return Sh(dir_, "git add -A && GIT_AUTHOR_DATE=" + Quote(date) + " git commit -q --allow-empty -m " + Quote(message) +
                      " && git rev-parse HEAD");
}

std::string ShellRepo::CommitChanges(const std::map<std::string, std::optional<std::string>>& changes,
                                     const std::string& message, long seconds) const {
  for (const auto& [path, content] : changes) {
    if (content) {
      Write(path, *content);
    } else {
      Remove(path);
    }
  }
  return Commit(message, seconds);
}

std::string ShellRepo::Git(const std::string& args) const { return Sh(dir_, "git " + args); }

std::string ShellRepo::HashObject(const std::string& type, const std::string& bytes) const {
  // Inside ".git" the scratch file can never be staged by the `git add -A` in `Commit`.
  const std::string tmp = dir_ + "/.git/qb-object";
  WriteFile(tmp, bytes);
  // `--literally` skips git's format checks, which is what lets tests store malformed trees and
  // commits.
  const std::string id = Sh(dir_, "git hash-object -t " + type + " -w --literally " + Quote(tmp));
  fs::remove(tmp);
  return id;
}

std::string ShellRepo::LooseObjectPath(const std::string& id) const {
  // Git uses the first two digits as a folder name: an id starting "e69de2" lies at
  // objects/e6/9de2 and so on. It does not look inside packs.
  return dir_ + "/.git/objects/" + id.substr(0, 2) + "/" + id.substr(2);
}

std::string TreeBytes(const std::vector<RawEntry>& entries) {
  std::string out;
  for (const RawEntry& e : entries) {
    out += e.mode;
    out += ' ';
    out += e.name;
    out += '\0';
    // Two hex digits make one byte, so 40 digits become the 20 raw bytes a tree entry holds.
    for (std::size_t i = 0; i + 1 < e.id.size(); i += 2) {
      out += static_cast<char>(std::stoi(e.id.substr(i, 2), nullptr, 16));
    }
  }
  return out;
}

}  // namespace quillbook::testing
