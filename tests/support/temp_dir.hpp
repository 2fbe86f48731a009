// A fresh temporary folder for one test, whole-file helpers and a listing of a tree.
#pragma once

#include <map>
#include <string>

namespace quillbook::testing {

/// Owns a folder made with mkdtemp; the destructor removes it with everything
/// below it, first giving the owner back the rights a test may have taken away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The folder; empty when mkdtemp failed.
  const std::string& path() const { return path_; }
  /// `path()` + "/" + `rel`.
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

/// The whole content of a file; empty when it cannot be read.
std::string ReadAll(const std::string& path);

/// Writes `bytes` to `path`, creating its folders.
void WriteAll(const std::string& path, const std::string& bytes);

/// Every entry below `root` by its path relative to `root` (raw bytes): "dir"
/// for a folder, "file" for anything else, "-> target" for a symbolic link.
/// Links are not followed. The run's record at the top (.quillbook-record) is
/// left out: the listing is the site a reader sees.
std::map<std::string, std::string> Listing(const std::string& root);

/// `listing` (of Listing) with the search index's files of postings and of
/// words, which are named after their content, as one entry each:
/// "search-index/terms/*" and "search-index/words/*".
std::map<std::string, std::string> SearchNamesMasked(std::map<std::string, std::string> listing);

/// The search index of a small site of `pages` searched pages as
/// SearchNamesMasked(Listing(...)) shows it: the folder search-index with its
/// head, files of words and postings, one of field lengths, one record per page.
std::map<std::string, std::string> SearchListing(std::size_t pages);

}  // namespace quillbook::testing
