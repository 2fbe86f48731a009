/*
 * Makes and removes a test's folder, reads and writes whole files, and turns a folder tree into a
 * map that can be compared in one step. A real tree passes through Listing and then
 * SearchNamesMasked, while SearchListing builds the expected map without touching the disk, so the
 * keys of both sides must stay in step.
 */
#include "support/temp_dir.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillbook::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, hence the writable string. On failure `path_` stays empty
  // and the destructor does nothing.
  std::string pattern = (fs::temp_directory_path() / "qb-test-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  ::chmod(path_.c_str(), 0755);
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The walk enters a folder only at the next increment, so rights restored here come in time.
    // Links are skipped because chmod would follow them to their target.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  fs::remove_all(path_, ec);
}

std::string ReadAll(const std::string& path) {
  // In blocks: a character at a time costs seconds on large pages in unoptimised builds.
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  // The last read usually falls short and fails, yet its bytes count: 70000 bytes arrive as 65536
  // and then 4464.
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::map<std::string, std::string> Listing(const std::string& root) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (rel == ".quillbook-record") continue;
    // Asked before is_directory, which follows links and would report a link to a folder as "dir".
    if (it->is_symlink()) {
      entries[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[rel] = "dir";
    } else {
      entries[rel] = "file";
    }
  }
  return entries;
}

std::map<std::string, std::string> SearchNamesMasked(std::map<std::string, std::string> listing) {
  std::map<std::string, std::string> masked;
  for (auto& [path, kind] : listing) {
    std::string shown = path;
    for (const std::string_view named : {"search-index/terms/", "search-index/words/"}) {
      if (path.starts_with(named) && kind == "file") shown = std::string(named) + "*";
    }
    // emplace keeps the first entry of a key, so however many files share a masked name, one
    // remains.
    masked.emplace(std::move(shown), std::move(kind));
  }
  return masked;
}

std::map<std::string, std::string> SearchListing(std::size_t pages) {
  std::map<std::string, std::string> entries{{"search-index", "dir"}, {"search-index/index.json", "file"}};
  for (const char* kind : {"words", "terms", "docs", "pages"}) {
    const std::string folder = std::string("search-index/") + kind;
    entries[folder] = "dir";
    const std::string_view k(kind);
    if (k == "words" || k == "terms") {
      entries[folder + "/*"] = "file";
      continue;
    }
    // With `pages` 2 this gives pages/0.json and pages/1.json, but only docs/0.json.
    const std::size_t files = k == "pages" ? pages : 1;
    for (std::size_t n = 0; n < files; ++n) entries[folder + "/" + std::to_string(n) + ".json"] = "file";
  }
  return entries;
}

}  // namespace quillbook::testing
