// A file system for tests: the real system calls, except the one a rule
// picks, which fails with the rule's errno instead of being made. Header only,
// for the tests that link the output tree.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "site/file_system.hpp"

namespace quillbook::testing {

class FailingFileSystem : public site::FileSystem {
 public:
  /// The kinds of call a rule can pick.
  enum class Call { Create, Write, Symlink, Rename, Link, Mkdir };

  /// The `nth` (1-based) call of kind `call` whose entry name `pick` accepts
  /// fails with `err` (`pick` nullptr: any name); nth 0 never fails. The entry name is the name the call
  /// makes (a rename's and a link's new name), and for Write the name the file
  /// was created with or last renamed to ("." for an unnamed file).
  struct Rule {
    Call call = Call::Create;
    bool (*pick)(const std::string& name) = nullptr;  ///< nullptr: any name
    int nth = 0;
    int err = EIO;
  };

  FailingFileSystem() = default;  ///< fails nothing
  explicit FailingFileSystem(Rule rule) : rule_(std::move(rule)) {}

  /// The entry names that calls made (created files, links, new names), in any order.
  std::multiset<std::string> made() const {
    std::lock_guard lock(mu_);
    return made_;
  }
  /// The entry name of the call that failed; empty when none did.
  std::string failed() const {
    std::lock_guard lock(mu_);
    return failed_;
  }

  int OpenAt(int dir, const char* name, int flags, mode_t mode) override {
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    if (creates && Fails(Call::Create, name)) return -1;
    const int fd = FileSystem::OpenAt(dir, name, flags, mode);
    if (fd >= 0 && creates) {
      std::lock_guard lock(mu_);
      names_[fd] = name;
      if ((flags & O_TMPFILE) != O_TMPFILE) made_.insert(name);
    }
    return fd;
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    std::string name;
    {
      std::lock_guard lock(mu_);
      const auto it = names_.find(fd);
      if (it != names_.end()) name = it->second;
    }
    if (Fails(Call::Write, name)) return -1;
    return FileSystem::Write(fd, data, size);
  }
  int Close(int fd) override {
    {
      std::lock_guard lock(mu_);
      names_.erase(fd);
    }
    return FileSystem::Close(fd);
  }
  int MkdirAt(int dir, const char* name, mode_t mode) override {
    if (Fails(Call::Mkdir, name)) return -1;
    return FileSystem::MkdirAt(dir, name, mode);
  }
  int SymlinkAt(const char* target, int dir, const char* name) override {
    if (Fails(Call::Symlink, name)) return -1;
    return Made(FileSystem::SymlinkAt(target, dir, name), name);
  }
  int LinkAt(int fromDir, const char* from, int toDir, const char* to, int flags) override {
    if (Fails(Call::Link, to)) return -1;
    return Made(FileSystem::LinkAt(fromDir, from, toDir, to, flags), to);
  }
  int RenameAt(int fromDir, const char* from, int toDir, const char* to, unsigned flags) override {
    if (Fails(Call::Rename, to)) return -1;
    const int rc = FileSystem::RenameAt(fromDir, from, toDir, to, flags);
    if (rc == 0) {
      std::lock_guard lock(mu_);
      for (auto& [fd, name] : names_) {
        if (name == from) name = to;  // a file still open goes by its new name
      }
    }
    return Made(rc, to);
  }

 private:
  bool Fails(Call call, const std::string& name) {
    std::lock_guard lock(mu_);
    if (rule_.nth == 0 || call != rule_.call || (rule_.pick && !rule_.pick(name)) || ++seen_ != rule_.nth) return false;
    failed_ = name;
    errno = rule_.err;
    return true;
  }
  int Made(int rc, const std::string& name) {
    if (rc == 0) {
      std::lock_guard lock(mu_);
      made_.insert(name);
    }
    return rc;
  }

  Rule rule_;
  mutable std::mutex mu_;
  int seen_ = 0;                      ///< calls the rule picked so far
  std::map<int, std::string> names_;  ///< open descriptors of created files, with their names
  std::multiset<std::string> made_;   ///< see made()
  std::string failed_;                ///< see failed()
};

}  // namespace quillbook::testing
