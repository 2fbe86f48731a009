#include "source/folder_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "log/logger.hpp"
#include "source/file_text.hpp"

namespace quillbook {
namespace {

/// A folder still to be walked, with its entry names once read.
struct Folder {
  std::string path;                ///< as walked, without a trailing "/" (except the root)
  std::string name;                ///< relative to the root; empty for the root
  std::vector<std::string> names;  ///< sorted entry names
  std::size_t next = 0;            ///< index of the next entry
};

// `folder` and `name` joined by one "/".
std::string Join(std::string_view folder, std::string_view name) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  std::string out(folder);
  out += '/';
  out += name;
  return out;
}

// The entry names of folder `path`, sorted by bytes.
Result<std::vector<std::string>> ReadNames(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return std::unexpected(PathError("open", path, errno));
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir.get());
    if (!d) {
      if (errno != 0) return std::unexpected(PathError("readdirent", path, errno));
      break;
    }
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The whole content of the file at `path`, following symbolic links.
Result<std::string> ReadWhole(const std::string& path) {
  // O_NONBLOCK: an entry swapped for a FIFO after it was examined must not block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(PathError("open", path, errno));
  std::string bytes;
  if (const int err = ReadToEnd(fd, bytes); err != 0) return std::unexpected(PathError("read", path, err));
  return bytes;
}

// The fully resolved path of `path`; empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

bool Inside(std::string_view target, std::string_view root) {
  if (root == "/") return true;
  return target == root || (target.starts_with(root) && target[root.size()] == '/');
}

}  // namespace

Result<std::vector<File>> ListFilesFromHDD(std::string_view path) {
  const std::string root = std::string(path) + "/";
  struct stat st{};
  if (::lstat(root.c_str(), &st) != 0) return std::unexpected(PathError("lstat", root, errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(PathError("lstat", root, ENOTDIR));
  const std::string realRoot = RealPath(root);

  std::vector<File> files;
  std::vector<Folder> stack;
  auto names = ReadNames(root);
  if (!names) return std::unexpected(names.error());
  stack.push_back(Folder{root, {}, std::move(*names), 0});
  while (!stack.empty()) {
    Folder& folder = stack.back();
    if (folder.next == folder.names.size()) {
      stack.pop_back();
      continue;
    }
    const std::string& entry = folder.names[folder.next++];
    // Repository data is never content, at any depth.
    if (entry == ".git") continue;
    const std::string entryPath = Join(folder.path, entry);
    std::string name = folder.name.empty() ? entry : folder.name + "/" + entry;
    if (::lstat(entryPath.c_str(), &st) != 0) return std::unexpected(PathError("lstat", entryPath, errno));
    if (S_ISDIR(st.st_mode)) {
      auto sub = ReadNames(entryPath);
      if (!sub) return std::unexpected(sub.error());
      stack.push_back(Folder{entryPath, std::move(name), std::move(*sub), 0});  // `folder` is invalid from here
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      const std::string target = RealPath(entryPath);
      // An unresolvable link (a broken one) is left to the read, which reports it.
      if (!target.empty()) {
        if (realRoot.empty() || !Inside(target, realRoot)) {
          log::Warn("Skip link outside content folder", {{"file", name}});
          continue;
        }
        struct stat ts{};
        if (::stat(target.c_str(), &ts) == 0 && !S_ISDIR(ts.st_mode) && !S_ISREG(ts.st_mode)) continue;
      }
    } else if (!S_ISREG(st.st_mode)) {
      continue;  // FIFOs, sockets and devices are not content
    }
    auto bytes = ReadWhole(entryPath);
    if (!bytes) return std::unexpected(bytes.error());
    Version version;
    version.Date = Timestamp::Now();
    version.Author.Name = "HDD";
    version.Message = "test";
    version.Hash = "abc";
    version.blob = std::make_shared<MemoryBlob>(std::move(*bytes));
    files.push_back(File{std::move(name), false, {std::move(version)}});
  }
  return files;
}

}  // namespace quillbook
