// Random identifiers of folder items.
#pragma once

#include <string>

namespace quillbook::site {

/// A fresh random version-4 UUID in its 36-character lower-case text form.
std::string NewUUID();

}  // namespace quillbook::site
