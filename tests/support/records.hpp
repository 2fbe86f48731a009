// Content records built in memory: versions, files and their dates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/file.hpp"

namespace quillbook::testing {

/// One version holding `content`, made by `author` with `message` at `date`.
inline Version MakeVersion(std::string content, std::string hash = "h1", std::string author = "Alice",
                           std::string message = "change", Timestamp date = {}) {
  Version v;
  v.Hash = std::move(hash);
  v.Author.Name = std::move(author);
  v.Message = std::move(message);
  v.Date = std::move(date);
  v.blob = std::make_shared<MemoryBlob>(std::move(content));
  return v;
}

/// A file with `versions`, oldest first.
inline File MakeFile(std::string name, std::vector<Version> versions, bool deleted = false) {
  File f;
  f.Name = std::move(name);
  f.Deleted = deleted;
  f.Versions = std::move(versions);
  return f;
}

/// A file whose versions hold `contents`, oldest first, with the hashes "h1", "h2", ...;
/// by default one empty version.
inline File MakeFileWith(std::string name, const std::vector<std::string>& contents = {""}, bool deleted = false) {
  std::vector<Version> versions;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    versions.push_back(MakeVersion(contents[i], "h" + std::to_string(i + 1)));
  }
  return MakeFile(std::move(name), std::move(versions), deleted);
}

/// A date `seconds` after the epoch in a zone `offset` seconds east, without abbreviation.
inline Timestamp TimeAt(std::int64_t seconds, std::int32_t offset = 3600) {
  Timestamp t;
  t.seconds = seconds;
  t.offset = offset;
  t.zone = "";
  return t;
}

}  // namespace quillbook::testing
