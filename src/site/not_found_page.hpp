// The page a server answers a missing address with: the layout's page around
// a short message in place of a version's content.
#pragma once

#include <string>
#include <string_view>

namespace quillbook::site {

/// The heading and title of the page.
inline constexpr std::string_view kNotFoundTitle = "Seite nicht gefunden";

/// `page` (the layout's page with the title, the menu and the robots line
/// filled in, the canonical link empty) with the empty canonical link removed
/// and its main element replaced by the message and a link to the start page.
/// Every link the message holds is absolute from the site's root, since the
/// page is shown at any address; a page without a main element keeps its own.
std::string NotFoundPage(std::string page);

}  // namespace quillbook::site
