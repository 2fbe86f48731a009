// The embedded page layout and its two templates.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quillbook::layout {

/// The layout's templates: the page, and the sub-template "node" that lists
/// one menu level and invokes itself for every folder.
struct Templates {
  std::string page;  ///< the template "default.html"
  std::string node;  ///< the sub-template "node", without the file's last line feed
};

/// The line that separates the page from the sub-template "node".
inline constexpr std::string_view kDefineNode = "{{! define node }}";

/// Splits a layout text at its line kDefineNode; fails when the line is missing.
Result<Templates> Split(std::string_view text);

/// The text of layout/src/default.html, compiled into the program.
std::string_view DefaultLayout();

}  // namespace quillbook::layout
