// Fuzzes the folder reader with trees of files, folders and symbolic links
// whose names and link targets come from the input, next to a folder outside
// the content that holds a secret.
//
// Input: NUL-separated fields in pairs: a kind byte and a path ("f" file,
// "d" folder, "l" link), then the file's bytes or the link's target; at most 16.
//
// Checked on every input:
// - the reader succeeds or fails with a "<op> <path>: <reason>" error;
// - every record's name is relative, without empty, "." or ".." elements, and
//   names an entry below the content folder;
// - no content is read from outside the content folder (the secret never shows);
// - every regular file made (and not replaced later) is listed once, with its bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "check.hpp"
#include "input.hpp"
#include "source/folder_reader.hpp"
#include "source/git_name.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSecret = "the secret outside the content folder";

// The fuzzing folders of this process: <base>/outside/secret and <base>/content.
const std::string& Base() {
  static const std::string base = [] {
    std::string pattern = (fs::temp_directory_path() / "qb-fuzz-folder-XXXXXX").string();
    QB_CHECK(::mkdtemp(pattern.data()) != nullptr);
    static std::string made_dir = pattern;  // outlives the handler below
    std::atexit([] {                        // the folder goes when the fuzzer ends normally
      std::error_code ignored;
      fs::remove_all(made_dir, ignored);
    });
    fs::create_directories(pattern + "/outside/deeper");
    std::ofstream(pattern + "/outside/secret", std::ios::binary) << kSecret;
    std::ofstream(pattern + "/outside/deeper/secret", std::ios::binary) << kSecret;
    return pattern;
  }();
  return base;
}

bool SafeRelative(std::string_view name) {
  if (name.empty() || name.size() > 180 || name.front() == '/') return false;
  for (;;) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    // The reader passes over ".git" in any case of its letters, so the model
    // makes no such entry.
    if (part.empty() || part == "." || part == ".." || quillbook::IsGitName(part)) return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> fields = quillbook::fuzz::SplitAtNul(data, size);

  const std::string root = Base() + "/content";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root);
  std::map<std::string, std::string> files;  // regular files made: name -> bytes
  for (std::size_t i = 0; i + 1 < fields.size() && i < 32; i += 2) {
    if (fields[i].size() < 2) continue;
    const char kind = fields[i][0];
    const std::string name = fields[i].substr(1);
    if (!SafeRelative(name)) continue;
    const fs::path path = fs::path(root) / name;
    fs::create_directories(path.parent_path(), ec);
    if (ec) continue;
    if (fs::exists(fs::symlink_status(path))) continue;  // first come, first kept
    if (kind == 'd') {
      fs::create_directory(path, ec);
    } else if (kind == 'l') {
      fs::create_symlink(fields[i + 1], path, ec);
    } else {
      std::ofstream(path, std::ios::binary) << fields[i + 1];
      files[name] = fields[i + 1];
    }
  }
  // Files made below a path that later became something else are gone from the
  // map's view, and so are files written through a link to a folder (its
  // name is not where the file is, and the reader passes such links over).
  for (auto it = files.begin(); it != files.end();) {
    const fs::path path = fs::path(root) / it->first;
    bool through_link = false;
    for (fs::path up = path.parent_path(); up.string().size() > root.size(); up = up.parent_path()) {
      through_link = through_link || fs::is_symlink(fs::symlink_status(up));
    }
    it = !through_link && fs::is_regular_file(fs::symlink_status(path)) ? std::next(it) : files.erase(it);
  }

  // The secret may only show when the input itself wrote it into the content.
  const bool secret_in_input =
      std::string_view(reinterpret_cast<const char*>(data), size).find(kSecret) != std::string_view::npos;
  const auto listed = quillbook::ListFilesFromHDD(root);
  if (!listed) {
    QB_CHECK(listed.error().text().find(": ") != std::string::npos);
    return 0;
  }
  std::set<std::string> names;
  for (const quillbook::File& f : *listed) {
    QB_CHECK(SafeRelative(f.Name) || f.Name.size() > 180);
    QB_CHECK(names.insert(f.Name).second);
    QB_CHECK(fs::exists(fs::symlink_status(fs::path(root) / f.Name)));
    QB_CHECK(f.Versions.size() == 1);
    const auto bytes = f.Versions[0].Load();
    if (bytes && !secret_in_input) QB_CHECK((*bytes)->find(kSecret) == std::string::npos);
  }
  for (const auto& [name, bytes] : files) {
    if (bytes.find(kSecret) != std::string::npos) continue;
    QB_CHECK(names.count(name) == 1);
    bool same = false;
    for (const quillbook::File& f : *listed) {
      if (f.Name == name) {
        const auto loaded = f.Versions[0].Load();
        same = loaded && **loaded == bytes;
      }
    }
    QB_CHECK(same);
  }
  return 0;
}
