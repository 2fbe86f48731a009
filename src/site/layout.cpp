#include "site/layout.hpp"

namespace quillbook {
namespace embedded {
extern const std::string_view layout_default_html;
}  // namespace embedded

namespace layout {

Result<Templates> Split(std::string_view text) {
  const std::string line = "\n" + std::string(kDefineNode) + "\n";
  const auto at = text.find(line);
  if (at == std::string_view::npos) return Fail("layout: the line " + std::string(kDefineNode) + " is missing");
  Templates t;
  t.page = std::string(text.substr(0, at + 1));
  std::string_view node = text.substr(at + line.size());
  if (!node.empty() && node.back() == '\n') node.remove_suffix(1);
  t.node = std::string(node);
  return t;
}

std::string_view DefaultLayout() { return embedded::layout_default_html; }

}  // namespace layout
}  // namespace quillbook
