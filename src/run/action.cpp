#include "run/action.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <optional>
#include <span>
#include <vector>

#include "log/logger.hpp"
#include "run/allocator.hpp"
#include "run/interrupt.hpp"
#include "run/content_folder.hpp"
#include "run/make_dirs.hpp"
#include "run/markdown_sizes.hpp"
#include "run/menu_weight.hpp"
#include "run/out_folder.hpp"
#include "run/pipeline.hpp"
#include "run/publish_all.hpp"
#include "site/compact_names.hpp"
#include "site/input_key.hpp"
#include "site/menu.hpp"
#include "site/output_tree.hpp"
#include "site/page_renderer.hpp"
#include "site/output_names.hpp"
#include "site/publisher.hpp"
#include "site/recent_page.hpp"
#include "source/folder_reader.hpp"
#include "source/git_reader.hpp"

namespace quillbook::run {
namespace {

// Standard output carries one line per page: buffer it fully for the length of
// the run and hand everything over before the run returns, failure or not.
class BufferedStdout {
 public:
  BufferedStdout() { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16); }
  ~BufferedStdout() {
    std::cout.flush();
    std::fflush(stdout);
  }
  BufferedStdout(const BufferedStdout&) = delete;
  BufferedStdout& operator=(const BufferedStdout&) = delete;
};

// Writes one note of a lower layer (a warning, the cause of an error) as a log line.
void LogNote(log::Level level, const Note& note) {
  std::vector<log::Field> fields;
  fields.reserve(note.fields.size());
  for (const auto& [name, value] : note.fields) fields.push_back(log::Field{name, value});
  log::Write(level, note.message, std::span<const log::Field>(fields));
}

// Reads the content folder `content` (the --path value with "~" expanded, or
// the reason it could not be) with the source the settings choose. A failed
// expansion is that source's failure: the history reader's prefix included.
// The folder reader passes over the output folder `out` (when it exists)
// wherever it lies in the content.
Result<std::vector<File>> ReadSource(const Settings& settings, const Result<std::string>& content, const Fd& out) {
  if (!content)
    return settings.no_git ? Fail(content.error()) : Fail(Error::Wrap(ErrCantReadGitRepro, content.error()));
  std::optional<FolderIdentity> passOver;
  if (out) {
    if (auto id = IdOfFd(out.get())) passOver = FolderIdentity{id->dev, id->ino};
  }
  const WarningSink warn = [](const Note& n) { LogNote(log::Level::Warn, n); };
  auto files = settings.no_git ? ListFilesFromHDD(*content, warn, passOver) : ListFilesFromGitRepro(*content, warn);
  // The causes of a failure come before the run's fatal line.
  if (!files) {
    for (const Note& n : files.error().notes()) LogNote(log::Level::Error, n);
  }
  return files;
}

// True when some file has a version to write: only then is the output folder
// made (without one, the stylesheet's write reports the missing folder).
bool AnythingToWrite(const std::vector<File>& files) {
  return std::any_of(files.begin(), files.end(), [](const File& f) { return !f.Versions.empty(); });
}

// The output tree on the folder the checks opened; a missing folder is made
// first when anything is to be written (a failure to make it is reported by
// the first write).
Result<site::OutputTree> OpenTree(OutFolder& folder, const std::string& out, bool anything, site::FileSystem& fs) {
  int made = ENOENT;
  if (!folder.fd && anything) {
    auto ok = MakeOutFolder(folder, out);
    if (!ok) return Fail(std::move(ok.error()));
    made = *ok;
  }
  if (!folder.fd) return site::OutputTree::Missing(made, fs);
  return site::OutputTree::Open(folder.fd.Release(), out, std::move(folder.record), fs);
}

}  // namespace

Status action(const Settings& settings) { return ActionWith(settings, site::SystemFileSystem()); }

Status ActionWith(const Settings& settings, site::FileSystem& fs) {
  BufferedStdout buffered;
  if (auto ok = CheckPaths(settings.path, settings.out); !ok) return ok;
  // The output folder is opened and locked once, before anything is read;
  // every write of the run goes through that descriptor.
  // A leading "~" of --path is expanded here, once, for the checks, the folder
  // made and both sources, so that they all mean the same folder. A failure
  // is reported where the source would have read the folder.
  const ContentFolder content = ContentFolder::Of(settings.path);
  auto folder = OpenOutFolder(content, settings.out);
  if (!folder) return Fail(std::move(folder.error()));
  if (content.expanded) MakeDirs(*content.expanded);

  SetUpArenas(JobCount() + 2);
  auto files = ReadSource(settings, content.expanded, folder->fd);
  if (!files) return Fail(std::move(files.error()));
  if (auto ok = CheckMarkdownSizes(*files); !ok) return ok;
  const site::MenuItem menu = site::GenerateMenu(*files);
  std::optional<site::CompactNames> compact;
  if (settings.compact) compact = site::CompactNames::For(*files);
  auto renderer = site::PageRenderer::Create(menu, compact ? &*compact : nullptr, site::ProgramDigest());
  if (!renderer) return Fail(std::move(renderer.error()));
  if (!compact) {
    if (const auto heavy = MenuCopiesWarning(renderer->MenuHTML("")->html.size(), PageCount(*files))) log::Warn(*heavy);
  }
  ReturnFreeMemory();  // the reader's working state
  // The run's own files at the top yield to names the content takes; that is
  // decided before anything is written, so nothing clashes.
  const auto top = site::TopFiles::For(*files);
  if (!top.search) {
    log::Warn("The content has its own search-index or search.js at the top; the pages' search stays unavailable");
  }
  if (!top.recent) {
    log::Warn(
        "The content has its own letzte-aenderungen.html or letzte-aenderungen.xml at the top; the run writes "
        "neither, and the pages' links to them lead to the content's");
  }
  // From here on a signal stops the run between two entries.
  StopOnSignal stop;
  auto opened = OpenTree(*folder, settings.out, AnythingToWrite(*files), fs);
  if (!opened) return Fail(std::move(opened.error()));
  site::OutputTree& tree = *opened;
  // The newest changes are taken before PublishAll, which frees each file's
  // versions once they are written.
  std::optional<site::RecentView> recent;
  if (top.recent) {
    const site::MenuItem* first = site::FirstPage(menu);
    recent = site::ViewOf(*files, !settings.no_git, first ? site::LinkFromTop(first->Link) : std::string());
  }
  // With the inputs of every searched page as the earlier run had them, its
  // search index stays and no page's text is taken for it.
  const std::vector<site::Digest> fileKeys = site::FileKeys(*files, *renderer);
  const site::Digest searchKey = site::SearchKey(*files, fileKeys, renderer->Program());
  site::Publisher publisher(tree, *renderer, settings.out, compact ? &*compact : nullptr);
  const bool searchUnchanged = top.search && publisher.SearchUnchanged(searchKey);
  site::IndexBuilder index;
  const SiteContext site{
      *renderer, tree, settings.out, top.search && !searchUnchanged ? &index : nullptr, compact ? &*compact : nullptr,
      &fileKeys};
  auto stopped = [] { return StopRequested() ? Status(Fail(InterruptedText())) : Status(); };
  if (auto ok = PublishAll(*files, site, JobCount()); !ok) return ok;
  ReturnFreeMemory();  // the records and pages, before the search index is serialised
  if (auto ok = stopped(); !ok) return ok;
  if (auto ok = publisher.WriteStylesheet(); !ok) return ok;
  if (auto ok = publisher.WriteMenu(); !ok) return ok;
  if (top.search) {
    if (auto ok = stopped(); !ok) return ok;
    if (auto ok = searchUnchanged ? publisher.KeepSearch(searchKey) : publisher.WriteSearch(index, searchKey); !ok)
      return ok;
  }
  if (recent) {
    if (auto ok = stopped(); !ok) return ok;
    if (auto ok = publisher.WriteRecentChanges(*recent); !ok) return ok;
  }
  if (top.indexPage) {
    if (auto ok = stopped(); !ok) return ok;
    if (auto ok = publisher.WriteIndexPage(menu); !ok) return ok;
  }
  if (top.notFoundPage) {
    if (auto ok = stopped(); !ok) return ok;
    if (auto ok = publisher.WriteNotFoundPage(); !ok) return ok;
  }
  if (auto ok = stopped(); !ok) return ok;
  auto kept = tree.Finish();
  if (!kept) return Fail(std::move(kept.error()));
  // Entries whose bytes or target the earlier run wrote alike are left as
  // they are, so a rerun touches only what changed.
  log::Info("Wrote the out folder",
            {{"written", std::to_string(tree.placed())}, {"unchanged", std::to_string(tree.kept())}});
  if (*kept > 0)
    log::Warn("Kept what this program did not write in the out folder", {{"entries", std::to_string(*kept)}});
  return {};
}

}  // namespace quillbook::run
