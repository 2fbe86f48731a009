// The body of the "Änderungen" panel: what a version changed against the one
// before, as HTML.
#pragma once

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quillbook::site {

/// The changes from `before` to `after` (the Markdown texts of two versions
/// of one file): one block per place of change, headed by its line number,
/// added words in <ins>, removed ones in <del>, every text escaped; or a
/// sentence saying why nothing is listed. Errors: the diff's.
Result<std::string> ChangesHtml(std::string_view before, std::string_view after);

}  // namespace quillbook::site
