// The folders of the menu that have a page of their own, for links to folders.
#pragma once

#include "markdown/local_links.hpp"
#include "site/menu.hpp"

namespace quillbook::site {

/// Every folder of the menu (the top included) holding a page README.md,
/// else index.md, as a repository's folder shows one of them: folder path ->
/// that page's base name.
markdown::FolderPages FolderPagesOf(const MenuItem& root);

}  // namespace quillbook::site
