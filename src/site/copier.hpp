// Publishes the files that are not Markdown: one copy per version, named after its hash.
#pragma once

#include <string>
#include <string_view>

#include "model/file.hpp"
#include "util/error.hpp"

namespace quillbook {

/// The output names of a content file that is copied rather than rendered.
/// A base name with a "." gives N_H.E and N.E from GetName() and
/// GetExtension(); a base name without one (LICENSE, release-1.2/notes) gives
/// N_H and N, with N the whole base name, so that nothing is named after a
/// folder's dot.
struct CopyNames {
  std::string_view name;       ///< N: the base name without its extension
  std::string_view extension;  ///< E: the text after the base name's last "."
  bool dotted = false;         ///< true when the base name holds a "."

  static CopyNames Of(const File& file);
  /// "N_H.E", or "N_H" for a base name without a ".".
  std::string Copy(std::string_view hash) const;
  /// "N.E", or "N" for a base name without a ".".
  std::string Link() const;
};

/// Writes every version of a file that is not Markdown into
/// "<outfolder>/<folder>/" as N_H.E (oldest first, mode 0644), creating the
/// folder first. A Markdown file is left alone. Returns the first failure to
/// load or write a version; earlier copies stay.
Status CreateFilePageAndCopyContent(const File& file, const std::string& outfolder);

}  // namespace quillbook
