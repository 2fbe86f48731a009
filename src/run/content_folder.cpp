/*
 * Keeps a failed expansion beside the typed path instead of reporting it.
 */
#include "run/content_folder.hpp"

#include <utility>

#include "source/home_path.hpp"

namespace quillbook::run {

ContentFolder ContentFolder::Of(std::string path) {
  // Comes first, as the next line moves `path` away.
  Result<std::string> expanded = ExpandHome(path);
  return ContentFolder{std::move(path), std::move(expanded)};
}

}  // namespace quillbook::run
