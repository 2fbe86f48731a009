/*
 * Builds git repositories for tests by running the real git program with a fixed identity and
 * without the user's configuration. History is made either from files in the work tree, which are
 * added and committed, or from raw objects that are hashed without checks, so malformed ones can
 * be stored too. A raw tree or commit belongs to no branch until a ref is pointed at it. Commands
 * that fail are recorded as test failures without stopping the test, so callers may go on with an
 * empty or partial result.
 */
#include "support/git_repo.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

// The 20 bytes of a 40-digit hexadecimal object id.
std::string RawId(const std::string& hex) {
  // Two digits make one byte: "bf" becomes 191. A last digit without a partner is dropped, and a
  // pair such as "zz" makes std::stoi throw.
  std::string raw;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return raw;
}

}  // namespace

// Entries are written in the order given, neither sorted nor checked, so a test can build trees
// that git would not write itself.
std::string TreeBytes(const std::vector<TreeEntry>& entries) {
  std::string body;
  for (const TreeEntry& e : entries) {
    body += e.mode + " " + e.name;
    // Appended as a char, because the literal "\0" would count as an empty string and add nothing.
    body += '\0';
    body += RawId(e.id);
  }
  return body;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
      // quote added and the text opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Sh(const std::string& dir, const std::string& command) {
  RunOptions how;
  how.cwd = dir;
  how.env = GitEnv();
  const Outcome o = RunProgram({"sh", "-c", command}, how);
  if (o.status != 0) {
    ADD_FAILURE() << "command failed (" << o.status << "): " << command << "\n" << o.out << o.err;
    return {};
  }
  std::string out = o.out;
  // Takes off one newline only, so blank lines at the end of the output survive here, unlike in
  // GitRepo::Git.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Names and dates are fixed because they are part of what a commit's id is hashed from: the same
// content then gives the same ids on any machine. Only the file protocol is allowed, which keeps
// git off the network.
EnvChanges GitEnv(const Signature& who) {
  return {{"GIT_CONFIG_GLOBAL", "/dev/null"},
          {"GIT_CONFIG_NOSYSTEM", "1"},
          {"GIT_AUTHOR_NAME", who.name},
          {"GIT_AUTHOR_EMAIL", "author@example.org"},
          {"GIT_AUTHOR_DATE", who.date},
          {"GIT_COMMITTER_NAME", who.name},
          {"GIT_COMMITTER_EMAIL", "author@example.org"},
          {"GIT_COMMITTER_DATE", who.date},
          {"GIT_ALLOW_PROTOCOL", "file"}};
}

// git_dir_ is built from the member dir_, as the parameter has been moved from by then. This needs
// dir_ to be declared before git_dir_ in the class.
GitRepo::GitRepo(std::string dir, bool bare) : dir_(std::move(dir)), git_dir_(bare ? dir_ : dir_ + "/.git") {
  // Has to come first, since Git runs with this directory as its working directory.
  std::filesystem::create_directories(dir_);
  if (bare) {
    Git({"init", "-q", "--bare", "-b", "main"});
  } else {
    Git({"init", "-q", "-b", "main"});
  }
}

std::string GitRepo::Git(const std::vector<std::string>& args, const std::string& input, const Signature& who) const {
  std::vector<std::string> argv{
      "git", "-c", "commit.gpgsign=false", "-c", "core.autocrlf=false", "-c", "protocol.file.allow=always"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions how;
  how.cwd = dir_;
  how.env = GitEnv(who);
  how.input = input;
  const Outcome o = RunProgram(argv, how);
  if (o.status != 0) {
    std::string joined;
    for (const auto& a : args) joined += " " + a;
    // The failure is only recorded, and whatever was printed is still returned below.
    ADD_FAILURE() << "git" << joined << " failed (" << o.status << "): " << o.err;
  }
  std::string out = o.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void GitRepo::Write(const std::string& name, const std::string& bytes) const { WriteAll(dir_ + "/" + name, bytes); }

void GitRepo::Remove(const std::string& name) const { std::filesystem::remove(dir_ + "/" + name); }

// A path without content is removed, while an empty string writes an empty file. Paths not named
// keep their content from the commit before.
std::string GitRepo::CommitChanges(const std::map<std::string, std::optional<std::string>>& changes,
                                   const std::string& message, long seconds) const {
  for (const auto& [path, content] : changes) {
    if (content) {
      Write(path, *content);
    } else {
      Remove(path);
    }
  }
  // The assignment replaces the author date of GitEnv for this one command, and the committer date
  // stays fixed. The && chain stops at a failed step, so the id of an older commit is never
  // returned as the new one.
  return Sh("git add -A && GIT_AUTHOR_DATE=" + Quote(std::to_string(seconds) + " +0000") +
            " git commit -q --allow-empty -m " + Quote(message) + " && git rev-parse HEAD");
}

std::string GitRepo::Sh(const std::string& command) const { return testing::Sh(dir_, command); }

std::string GitRepo::Commit(const std::string& message, const Signature& who) const {
  Git({"add", "-A"}, "", who);
  Git({"commit", "-q", "--allow-empty", "-m", message}, "", who);
  return Git({"rev-parse", "HEAD"});
}

std::string GitRepo::Blob(const std::string& bytes) const { return Git({"hash-object", "-w", "--stdin"}, bytes); }

std::string GitRepo::Tree(const std::vector<TreeEntry>& entries) const {
  // With --literally, git stores the bytes without checking that they form a valid tree.
  return Git({"hash-object", "-t", "tree", "-w", "--stdin", "--literally"}, TreeBytes(entries));
}

std::string GitRepo::PathTree(const std::string& path, const std::string& bytes) const {
  // The content never passes through the work tree, so the path need not be one the file system
  // could hold. The data length is counted in bytes, which lets the content contain newlines. A
  // newline in the path, however, would break the command stream.
  Git({"fast-import", "--quiet"},
      "commit refs/heads/main\ncommitter A U Thor <author@example.org> 1700000000 +0100\n"
      "data 0\nM 100644 inline " +
          path + "\ndata " + std::to_string(bytes.size()) + "\n" + bytes + "\n\n");
  return Git({"rev-parse", "main^{tree}"});
}

std::string GitRepo::RawCommit(const std::string& body) const {
  return Git({"hash-object", "-t", "commit", "-w", "--stdin", "--literally"}, body);
}

std::string GitRepo::MakeCommit(const std::string& tree, const std::vector<std::string>& parents,
                                const std::string& message, const std::string& author) const {
  std::string body = "tree " + tree + "\n";
  // The order counts, as git takes the first parent line for the first parent.
  for (const std::string& p : parents) body += "parent " + p + "\n";
  // The author text goes in as given, so a test can pass a malformed one.
  body += "author " + author + "\n";
  body += "committer A U Thor <author@example.org> 1700000000 +0100\n\n" + message;
  return RawCommit(body);
}

// Written as a file: git refuses to point a branch at an object it cannot parse.
void GitRepo::SetMain(const std::string& commit) const { WriteAll(git_dir_ + "/refs/heads/main", commit + "\n"); }

// For "bf3d..." this is objects/bf/3d.... The path is only computed: the file need not exist, and
// an object that has been packed may no longer have one.
std::string GitRepo::ObjectPath(const std::string& id) const {
  return git_dir_ + "/objects/" + id.substr(0, 2) + "/" + id.substr(2);
}

}  // namespace quillbook::testing
