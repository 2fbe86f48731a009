// The output of one content file: its pages or copies, then its latest link.
#pragma once

#include <string>

#include "model/file.hpp"
#include "site/menu.hpp"
#include "site/page_renderer.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// What one file's output needs besides the file itself, the same for every file of a run.
struct SiteContext {
  const MenuItem& menu;          ///< the navigation tree shown on every page
  const PageRenderer& renderer;  ///< the parsed layout
  const std::string& out;        ///< the output folder, as typed
};

/// Writes the debug line, then every version of `file` (pages for Markdown,
/// copies otherwise), then the link under its plain name to the latest one.
/// Returns the first failure: the renderer's unchanged, the copier's behind
/// "cant create file page and copy content: ", or the link's.
Status PublishFile(const File& file, const SiteContext& site);

}  // namespace quillbook::run
