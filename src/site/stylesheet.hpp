// The site's stylesheet, compiled into the program from layout/src/output.css.
#pragma once

#include <string_view>

namespace quillbook::site {

/// The bytes the run writes unchanged as "output.css" at the top of the output folder.
std::string_view OutputCss();

}  // namespace quillbook::site
