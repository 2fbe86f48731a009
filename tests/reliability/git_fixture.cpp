/*
 * Builds git repositories by running the git program, so that a test can store well-formed or
 * broken objects and point the branch at them. The git runs go through Git, which fixes folder,
 * settings and environment and reports a failure to the running test. A history made by hand grows
 * from the bottom up: blobs, a tree of their ids, a commit of that tree, then SetMain.
 */
#include "reliability/git_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace quillbook::reliability {
namespace {

// The 20 bytes of a 40-digit hexadecimal object id.
std::string RawId(const std::string& hex) {
  std::string raw;
  // A tree stores ids as bytes, one for two digits: "0a1f" gives 0x0a and 0x1f.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return raw;
}

}  // namespace

testing::EnvChanges GitEnv() {
  // With identity and dates fixed, the same content and parents give the same commit id on each
  // run.
  return {{"GIT_CONFIG_GLOBAL", "/dev/null"},        {"GIT_CONFIG_NOSYSTEM", "1"},
          {"GIT_AUTHOR_NAME", "A U Thor"},           {"GIT_AUTHOR_EMAIL", "author@example.org"},
          {"GIT_AUTHOR_DATE", "1700000000 +0100"},   {"GIT_COMMITTER_NAME", "A U Thor"},
          {"GIT_COMMITTER_EMAIL", "author@example.org"}, {"GIT_COMMITTER_DATE", "1700000000 +0100"},
          {"GIT_ALLOW_PROTOCOL", "file"}};
}

// git_dir_ is built from dir_, so dir_ has to stay declared first in the class.
Repo::Repo(std::string dir, bool bare) : dir_(std::move(dir)), git_dir_(bare ? dir_ : dir_ + "/.git") {
  std::filesystem::create_directories(dir_);
  if (bare) {
    Git({"init", "-q", "--bare", "-b", "main"});
  } else {
    Git({"init", "-q", "-b", "main"});
  }
}

std::string Repo::Git(const std::vector<std::string>& args, const std::string& input) const {
  std::vector<std::string> argv{"git", "-c", "commit.gpgsign=false", "-c", "core.autocrlf=false",
                                "-c", "protocol.file.allow=always"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions how;
  how.cwd = dir_;
  how.env = GitEnv();
  how.input = input;
  const Outcome o = RunProgram(argv, how);
  // The failure is recorded without throwing, so the caller goes on with whatever git printed.
  if (o.status != 0) {
    std::string joined;
    for (const auto& a : args) joined += " " + a;
    ADD_FAILURE() << "git" << joined << " failed (" << o.status << "): " << o.err;
  }
  std::string out = o.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void Repo::Write(const std::string& name, const std::string& bytes) const { WriteAll(dir_ + "/" + name, bytes); }

std::string Repo::Commit(const std::string& message) const {
  Git({"add", "-A"});
  Git({"commit", "-q", "--allow-empty", "-m", message});
  return Git({"rev-parse", "HEAD"});
}

std::string Repo::Blob(const std::string& bytes) const { return Git({"hash-object", "-w", "--stdin"}, bytes); }

std::string Repo::Tree(const std::vector<Entry>& entries) const {
  std::string body;
  for (const Entry& e : entries) {
    body += e.mode + " " + e.name;
    // Added as a char: the string literal "\0" would add nothing.
    body += '\0';
    body += RawId(e.id);
  }
  // Without --literally git would reject malformed trees.
  return Git({"hash-object", "-t", "tree", "-w", "--stdin", "--literally"}, body);
}

std::string Repo::RawCommit(const std::string& body) const {
  return Git({"hash-object", "-t", "commit", "-w", "--stdin", "--literally"}, body);
}

std::string Repo::MakeCommit(const std::string& tree, const std::vector<std::string>& parents,
                             const std::string& message, const std::string& author) const {
  std::string body = "tree " + tree + "\n";
  for (const std::string& p : parents) body += "parent " + p + "\n";
  body += "author " + author + "\n";
  // The empty line ends the headers.
  body += "committer A U Thor <author@example.org> 1700000000 +0100\n\n" + message;
  return RawCommit(body);
}

// Written as a file: git refuses to point a branch at an object it cannot parse.
void Repo::SetMain(const std::string& commit) const { WriteAll(git_dir_ + "/refs/heads/main", commit + "\n"); }

// Git uses the first two digits as a folder name: "ab12..." lies at objects/ab/12...
std::string Repo::ObjectPath(const std::string& id) const {
  return git_dir_ + "/objects/" + id.substr(0, 2) + "/" + id.substr(2);
}

}  // namespace quillbook::reliability
