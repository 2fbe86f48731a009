/*
 * Splits a version's content into title, menu position and Markdown body, a split that both the
 * title lookup and the HTML conversion go through.
 */
#include "site/page_head.hpp"

#include "markdown/markdown.hpp"
#include "markdown/opening_heading.hpp"
#include "model/front_matter.hpp"

namespace quillbook::site {

PageHead ReadPageHead(std::string_view content, std::string_view baseName) {
  const front_matter::Head head = front_matter::ReadHead(content);
  PageHead page{std::string(head.title ? *head.title : baseName), head.position, head.body};
  // With a header block that has no title, the base name stays and an opening heading remains in
  // the body.
  if (head.form == front_matter::Form::None) {
    if (auto heading = markdown::FindOpeningHeading(head.body)) {
      page.title = std::move(heading->text);
      page.body = head.body.substr(heading->end);
    }
  }
  return page;
}

std::string GetTitle(const File& file) {
  const std::string content = file.GetLastVersion().content();
  return ReadPageHead(content, file.GetName()).title;
}

Result<std::string> GetHTMLContent(const Version& version) {
  // Named so the bytes outlive the body view during conversion; the empty base name only reaches
  // the unused title.
  const std::string content = version.content();
  return markdown::ToPageHTML(ReadPageHead(content, {}).body);
}

}  // namespace quillbook::site
