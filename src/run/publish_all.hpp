// The output of every content file: pages made on worker threads, written,
// printed and linked by the calling thread in list order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/file.hpp"
#include "site/output_tree.hpp"
#include "site/page_renderer.hpp"
#include "site/search_index.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// What every file's output needs besides the file itself, the same for every file of a run.
struct SiteContext {
  const site::PageRenderer& renderer;  ///< the parsed layout and the menu
  site::OutputTree& tree;              ///< the open output folder
  const std::string& out;              ///< the output folder, as typed (for page lines and messages)
  /// Receives the text of every searched page (site::Searched) in list order;
  /// nullptr: no search index is made.
  site::IndexBuilder* index = nullptr;
  /// The names of the compact form's own files, which the renderer's pages
  /// link; nullptr: the default form.
  const site::CompactNames* compact = nullptr;
  /// The key of each file's inputs (site::FileKeys); nullptr: PublishAll
  /// finds them itself.
  const std::vector<site::Digest>* fileKeys = nullptr;
};

/// Publishes `files` in list order: per file the debug line, its pages (page
/// line, then the page) or copies, in the compact form a Markdown file's
/// history page, then its latest link. Pages are rendered
/// on up to `jobs` workers, a bounded number ahead of the writing; everything
/// visible (page lines, log lines, files, links) comes from the calling thread
/// in list order, so the result does not depend on `jobs`. The first failure
/// in list order is returned, and nothing of the versions and files after it
/// is written or printed. Each file's versions but the last file's are given
/// up (`Versions` emptied, their contents freed) once the file's output is
/// written: a run holds the records of the files still to come, not of every file.
Status PublishAll(std::vector<File>& files, const SiteContext& site, unsigned jobs);

/// How many pages may wait for the writer in unnamed files at once, and how
/// many workers may run, when `limit` descriptors are allowed and `inUse` are
/// open: each worker keeps one free for its reads, the writer a few for its
/// folders and files, and what is left holds staged pages (at least one each).
struct DescriptorBudget {
  unsigned jobs = 1;
  std::size_t staged = 1;
};
DescriptorBudget BudgetFor(unsigned jobs, std::size_t limit, std::size_t inUse);

}  // namespace quillbook::run
