/*
 * Sends one content file to the page renderer or to the copier, and asks for its latest link only
 * once that step has succeeded, so a failed file gets no new link.
 */
#include "run/publish_file.hpp"

#include "log/logger.hpp"
#include "run/latest_link.hpp"
#include "site/copier.hpp"

namespace quillbook::run {

Status PublishFile(const File& file, const SiteContext& site) {
  log::Debug("Generate Page", {{"file", file.Name}});
  if (file.IsMarkdown()) {
    if (auto ok = GenerateHTMLPageForMarkedown(file, site.menu, site.out, site.renderer); !ok) return ok;
  } else if (auto ok = CreateFilePageAndCopyContent(file, site.out); !ok) {
    return Fail("cant create file page and copy content: " + ok.error().text());
  }
  return MakeLatestLink(LatestLink::Of(file, site.out));
}

}  // namespace quillbook::run
