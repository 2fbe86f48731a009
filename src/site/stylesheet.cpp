#include "site/stylesheet.hpp"

namespace quillbook {
namespace embedded {
extern const std::string_view outputcss;
}  // namespace embedded

namespace site {

std::string_view OutputCss() { return embedded::outputcss; }

}  // namespace site
}  // namespace quillbook
