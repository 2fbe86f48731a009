// Escaping for HTML text, attribute values and link destinations.
#pragma once

#include <string>
#include <string_view>

namespace quillbook::markdown {

/// Appends `text` with &, <, > and " written as entities.
void EscapeHtml(std::string_view text, std::string& out);
/// Appends a link destination for an href or src attribute: bytes outside the
/// URL-safe set are percent-encoded (%XX, upper case), "&" becomes "&amp;" and
/// "'" becomes "&#x27;"; "%" is kept, so existing escapes survive.
void EscapeHref(std::string_view url, std::string& out);
/// Whether a destination runs script or reads local data (javascript:, vbscript:,
/// file:, data: other than PNG, GIF, JPEG and WebP images); without the unsafe
/// setting such destinations are written empty.
bool IsDangerousUrl(std::string_view url);

}  // namespace quillbook::markdown
