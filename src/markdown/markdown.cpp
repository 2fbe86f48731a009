// Public entry points of the converter.
#include "markdown/markdown.hpp"

namespace quillbook {

namespace markdown {
void Render(std::string_view input, const Options& options, std::string& out) {
  (void)options;
  out.append(input);
}
}  // namespace markdown

Result<std::string> GetHTMLContent(const Version& version) {
  std::string out;
  markdown::Render(version.GetBody(), markdown::Options{}, out);
  return out;
}

}  // namespace quillbook
