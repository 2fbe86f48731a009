#include "run/publish_all.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_set>

#include "log/logger.hpp"
#include "run/latest_link.hpp"
#include "run/pipeline.hpp"
#include "run/staged_file.hpp"
#include "site/copier.hpp"
#include "site/output_fs.hpp"
#include "site/page_renderer.hpp"

namespace quillbook::run {
namespace {

/// One unit of work: one version of one file.
struct Task {
  std::uint32_t file;     ///< index into the list
  std::uint32_t version;  ///< index into the file's Versions
};

/// What a worker made for one version of a Markdown file: the page, or the
/// failure to render it, which the writer reports when it reaches the version.
/// Copies are loaded by the writer itself, one at a time: they need no work
/// besides loading, and a few versions of a large binary in flight would
/// outweigh a whole window of pages.
struct Made {
  std::string page;            ///< the page of a Markdown file's version; empty once staged
  StagedFile staged;           ///< the page already written, unnamed; empty: not done
  std::optional<Error> error;  ///< rendering failed
};

/// Every (file, version) in list order, oldest version first. A file without
/// versions (no source makes one) gets a task of its own for its debug line.
std::vector<Task> ListTasks(const std::vector<File>& files) {
  std::size_t total = 0;
  for (const File& f : files) total += f.Versions.empty() ? 1 : f.Versions.size();
  std::vector<Task> tasks;
  tasks.reserve(total);
  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::size_t n = files[f].Versions.empty() ? 1 : files[f].Versions.size();
    for (std::size_t v = 0; v < n; ++v) tasks.push_back({static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(v)});
  }
  return tasks;
}

// Runs on a worker: renders a page and, where the output folder's file system
// allows, writes it into an unnamed file that the writer names in its turn, and
// lets go of the bytes (the page cache holds them); names nothing, prints
// nothing.
Made Make(const File& file, std::size_t v, const SiteContext& site, bool stage) {
  Made made;
  if (v >= file.Versions.size() || !file.IsMarkdown()) return made;
  auto page = site.renderer.RenderPage(file, v);
  if (!page) {
    made.error = std::move(page.error());
    return made;
  }
  if (stage) made.staged = StagedFile::Write(site.out, *page, 0666);
  if (!made.staged) made.page = std::move(*page);
  return made;
}

/// The calling thread's side: writes in list order, each output folder made once.
class Writer {
 public:
  explicit Writer(const SiteContext& site) : site_(site) {}

  Status Write(const File& file, std::size_t v, Made&& made) {
    if (v == 0) log::Debug("Generate Page", {{"file", file.Name}});
    if (file.Versions.empty()) return {};
    if (file.IsMarkdown()) {
      if (auto ok = WritePage(file, v, std::move(made)); !ok) return ok;
    } else if (auto ok = WriteCopy(file, v); !ok) {
      return Fail("cant create file page and copy content: " + ok.error().text());
    }
    if (v + 1 < file.Versions.size()) return {};
    return MakeLatestLink(LatestLink::Of(file, site_.out));
  }

 private:
  // Creation failures are ignored: they show up at the write into the folder.
  // Nothing in a run removes an entry of the output tree, so a folder that
  // could not be made once cannot be made later either.
  void MakeDirsOnce(const std::string& folder) {
    if (made_.insert(folder).second) output::MakeDirs(folder);
  }

  Status WritePage(const File& file, std::size_t v, Made&& made) {
    if (v == 0) MakeDirsOnce(site_.out);
    const std::string path = PagePath(site_.out, file, file.Versions[v]);
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::fputc('\n', stdout);
    MakeDirsOnce(PageFolder(site_.out, file));
    if (made.error) return Fail(std::move(*made.error));
    if (made.staged) {
      if (made.staged.Link(path)) return {};
      // The name cannot be given that way (taken, or in a missing folder): the
      // ordinary write overwrites or reports as always, with the page rendered
      // again (the same bytes: rendering depends on nothing but its inputs).
      auto page = site_.renderer.RenderPage(file, v);
      if (!page) return Fail(std::move(page.error()));
      made.page = std::move(*page);
    }
    return output::WriteFile(path, made.page, 0666);
  }

  Status WriteCopy(const File& file, std::size_t v) {
    const std::string folder = site_.out + "/" + std::string(file.GetFolder());
    MakeDirsOnce(folder);
    auto bytes = file.Versions[v].Load();
    if (!bytes) return Fail(std::move(bytes.error()));
    const std::string path = folder + "/" + CopyNames::Of(file).Copy(file.Versions[v].Hash);
    return output::WriteFile(path, *bytes ? std::string_view(**bytes) : std::string_view(), 0644);
  }

  const SiteContext& site_;
  std::unordered_set<std::string> made_;  ///< folders already asked for
};

/// Bytes of finished pages that may wait for the writer at once.
constexpr std::size_t kPagesInFlight = 16u << 20;

// How many pages may be alive at once: as many as kPagesInFlight holds, at
// least one more than there are workers, and never more than the default.
std::size_t PageWindow(unsigned jobs, std::size_t pageBytes) {
  const std::size_t fits = kPagesInFlight / (pageBytes > 0 ? pageBytes : 1);
  return std::clamp(fits, std::size_t{jobs} + 1, std::max(WindowFor(jobs), std::size_t{jobs} + 1));
}

}  // namespace

Status PublishAll(const std::vector<File>& files, const SiteContext& site, unsigned jobs) {
  const std::vector<Task> tasks = ListTasks(files);
  Writer writer(site);
  // Every page carries the whole menu, so the menu's size stands for a page's.
  const std::size_t window = PageWindow(jobs, site.renderer.MenuHTML("")->size());
  // With one job nothing runs ahead of the writer, so nothing is staged; a
  // test's failure hook must see every write.
  const bool stage = jobs > 1 && !output::FailureHookInstalled();
  // Pages are made on the workers and freed on this thread; with an arena per
  // worker, each arena keeps its own free menus and pages (about 30 MB more
  // peak memory on the large benchmark wiki, at no measurable gain in time).
  if (jobs > 1) ::mallopt(M_ARENA_MAX, 2);
  return RunInOrder<Made>(
      tasks.size(), jobs,
      [&](std::size_t i) -> Result<Made> { return Make(files[tasks[i].file], tasks[i].version, site, stage); },
      [&](std::size_t i, Made&& made) -> Status {
        return writer.Write(files[tasks[i].file], tasks[i].version, std::move(made));
      },
      window);
}

}  // namespace quillbook::run
