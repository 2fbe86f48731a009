// Task list items: recognition of the "[ ]" / "[x]" marker.
#pragma once

#include "markdown/node.hpp"

namespace quillbook::markdown {

/// When `paragraph` is the first block of a list item and starts with a task
/// marker, sets the item's `task` and removes the marker from the paragraph's text.
void ApplyTaskMarker(Node* paragraph);

}  // namespace quillbook::markdown
