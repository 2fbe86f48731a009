// The output of every content file: pages and copies made on worker threads,
// written, printed and linked by the calling thread in list order.
#pragma once

#include <vector>

#include "model/file.hpp"
#include "run/publish_file.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// Publishes `files` in list order, exactly as PublishFile would one file after
/// the other: per file the debug line, its pages (page line, then the page) or
/// copies, then its latest link. Pages are rendered on `jobs` workers, a
/// bounded number ahead of the writing; everything visible (page
/// lines, log lines, files, links) comes from the calling thread in list order,
/// so the result does not depend on `jobs`. The first failure in list order is
/// returned, and nothing of the versions and files after it is written or
/// printed.
Status PublishAll(const std::vector<File>& files, const SiteContext& site, unsigned jobs);

}  // namespace quillbook::run
