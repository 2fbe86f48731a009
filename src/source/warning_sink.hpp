// Where the content sources hand their warnings.
#pragma once

#include <functional>

#include "util/error.hpp"

namespace quillbook {

/// Receives a reader's warnings, in the order they arise.
using WarningSink = std::function<void(const Note&)>;

}  // namespace quillbook
