/*
 * Renders a Markdown file's versions one after another, printing each page's path before writing
 * the page to that same path. The first failure ends the loop, so pages already written stay and
 * later versions are neither printed nor rendered.
 */
#include <cstdio>

#include "site/output_fs.hpp"
#include "site/page_renderer.hpp"

namespace quillbook {

std::string PageFolder(std::string_view outfolder, const File& file) {
  std::string folder(outfolder);
  folder += '/';
  folder += file.GetFolder();
  return folder;
}

// With the output folder "site", folder "docs", name "guide" and hash H this gives
// "site/docs/guide_H.html". The hash keeps the pages of different versions apart.
std::string PagePath(std::string_view outfolder, const File& file, const Version& version) {
  std::string path = PageFolder(outfolder, file);
  path += '/';
  path += file.GetName();
  path += '_';
  path += version.Hash;
  path += ".html";
  return path;
}

Status GenerateHTMLPageForMarkedown(const File& file, [[maybe_unused]] const MenuItem& menu,
                                    const std::string& outfolder, const PageRenderer& renderer) {
  output::MakeDirs(outfolder);
  if (!file.IsMarkdown()) return Fail(Error::Of(ErrCantRenderNonMarktdownFile));
  const std::string folder = PageFolder(outfolder, file);
  // Made once per file and shared by its versions; RenderPage takes the index of a version in
  // `file.Versions`.
  const FilePages pages = renderer.ForFile(file);
  for (std::size_t i = 0; i < file.Versions.size(); ++i) {
    // The line and the folder come first, so they exist even when the page fails.
    const std::string htmlPath = PagePath(outfolder, file, file.Versions[i]);
    std::fwrite(htmlPath.data(), 1, htmlPath.size(), stdout);
    std::fputc('\n', stdout);
    output::MakeDirs(folder);
    auto page = pages.RenderPage(i);
    if (!page) return Fail(page.error());
    if (auto written = output::WriteFile(htmlPath, *page, 0666); !written) return written;
  }
  return {};
}

}  // namespace quillbook
