#include "run/publish_all.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "log/logger.hpp"
#include "run/allocator.hpp"
#include "run/interrupt.hpp"
#include "run/pipeline.hpp"
#include "run/hand_off.hpp"
#include "site/publisher.hpp"

namespace quillbook::run {
namespace {

/// One unit of work: one version of one file.
struct Task {
  std::uint32_t file;     ///< index into the list
  std::uint32_t version;  ///< index into the file's Versions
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

/// Bytes of finished pages that may wait for the writer at once.
constexpr std::size_t kPagesInFlight = 16u << 20;

/// Bytes of Markdown that may be in the workers' hands at once, besides the
/// page the writer waits for. Converting a page takes many times its bytes
/// (tens to over a hundred on hostile input), so this bounds the workers'
/// memory whatever the pages' sizes; ordinary pages (a few to a few dozen KB)
/// never reach it, so it holds back only runs of huge pages.
constexpr std::size_t kVersionBytesInFlight = 2u << 20;

/// Copies up to this length are loaded and written ahead on the workers
/// (their bytes count against kVersionBytesInFlight); longer ones are loaded
/// by the writer as it writes them, one at a time, as before.
constexpr std::size_t kCopyAhead = 512u << 10;

/// Whether the copy of `version` is written ahead: its length is known
/// without loading it and at most kCopyAhead.
bool CopyAhead(const Version& version) {
  const auto size = version.blob ? version.blob->Size() : std::nullopt;
  return size && *size <= kCopyAhead;
}

/// Descriptors the writer may hold at once: the output folder, the folder it
/// writes into, the next one while walking to it, the file it writes, the
/// version it loads, and a margin for the logger and the libraries.
constexpr std::size_t kWriterDescriptors = 8;

// How many pages may be alive at once: as many as kPagesInFlight holds, at
// least one more than there are workers, and never more than the default.
std::size_t PageWindow(unsigned jobs, std::size_t pageBytes) {
  const std::size_t fits = kPagesInFlight / (pageBytes > 0 ? pageBytes : 1);
  return std::clamp(fits, std::size_t{jobs} + 1, std::max(WindowFor(jobs), std::size_t{jobs} + 1));
}

// The descriptors open now; 3 when they cannot be counted.
std::size_t DescriptorsInUse(std::size_t limit) {
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    std::size_t n = 0;
    while (const dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
    ::closedir(dir);
    return n > 0 ? n - 1 : 0;  // less the folder's own
  }
  std::size_t n = 0;
  for (std::size_t fd = 0; fd < std::min<std::size_t>(limit, 4096); ++fd)
    n += ::fcntl(static_cast<int>(fd), F_GETFD) != -1;
  return n;
}

DescriptorBudget CurrentBudget(unsigned jobs) {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return BudgetFor(jobs, 1u << 20, 0);
  const std::size_t limit = static_cast<std::size_t>(rl.rlim_cur);
  return BudgetFor(jobs, limit, DescriptorsInUse(limit));
}

/// The calling thread's side: the debug line, then the file's steps in order.
class Writer {
 public:
  Writer(site::Publisher& publisher, HandOff& handOff) : publisher_(publisher), handOff_(handOff) {}

  Status Write(const File& file, std::size_t v, site::MadePage&& made) {
    if (StopRequested()) return Fail(InterruptedText());
    if (v == 0) log::Debug("Generate Page", {{"file", file.Name}});
    if (file.Versions.empty()) return {};
    std::optional<site::MadeFile> history = std::move(made.history);
    if (file.IsMarkdown()) {
      if (made.search) {
        handOff_.AddPage(std::move(*made.search));
        made.search.reset();
      }
      if (auto ok = publisher_.WritePage(file, v, std::move(made)); !ok) return ok;
    } else if (auto ok = publisher_.WriteCopy(file, v, std::move(made.staged)); !ok) {
      return ok;
    }
    if (v + 1 < file.Versions.size()) return {};
    if (file.IsMarkdown()) {
      if (auto ok = publisher_.WriteHistory(file, std::move(history)); !ok) return ok;
    }
    return publisher_.MakeLatestLink(file);
  }

 private:
  site::Publisher& publisher_;
  HandOff& handOff_;  ///< takes the searched pages' text, in list order
};

}  // namespace

DescriptorBudget BudgetFor(unsigned jobs, std::size_t limit, std::size_t inUse) {
  const std::size_t used = inUse + kWriterDescriptors;
  const std::size_t free = limit > used ? limit - used : 0;
  DescriptorBudget b;
  b.jobs = static_cast<unsigned>(std::clamp<std::size_t>(free / 2, 1, std::max(jobs, 1u)));
  b.staged = std::max<std::size_t>(free > b.jobs ? free - b.jobs : 0, 1);
  return b;
}

Status PublishAll(std::vector<File>& files, const SiteContext& site, unsigned jobs) {
  const std::vector<Task> tasks = ListTasks(files);
  // The key of each Markdown file's inputs, once per file: a page whose key
  // the earlier record lists is not made again.
  std::vector<site::Digest> ownKeys;
  if (!site.fileKeys) ownKeys = site::FileKeys(files, site.renderer);
  const std::vector<site::Digest>& fileKeys = site.fileKeys ? *site.fileKeys : ownKeys;
  site::Publisher publisher(site.tree, site.renderer, site.out, site.compact);
  // Each staged page holds a descriptor until the writer names it, and every
  // worker reads versions: both are kept inside the descriptor limit.
  const DescriptorBudget budget = CurrentBudget(jobs);
  jobs = budget.jobs;
  // The index takes each searched page, and the records of the files written
  // are freed, on a thread of its own, off the writer, which sets the pace of
  // the run.
  HandOff handOff(site.index, jobs > 1);
  Writer writer(publisher, handOff);
  // Every page of the default form carries the whole menu, so the menu's size
  // stands for a page's; compact pages are small.
  const std::size_t window = PageWindow(jobs, site.compact ? 0 : site.renderer.MenuHTML("")->html.size());
  // With one job nothing runs ahead of the writer, so nothing is staged.
  const bool staging = jobs > 1;
  std::atomic<std::size_t> staged{0};  // staged pages not yet named or dropped

  // A page's weight is its version's bytes and those of the version before,
  // which its changes are compared with; one whose length is not known
  // before loading weighs the whole budget, so it goes alone. A copy written
  // ahead weighs its bytes.
  const auto bytesOf = [](const Version& version) -> std::size_t {
    return version.blob ? version.blob->Size().value_or(kVersionBytesInFlight) : 0;
  };
  const ByteBudget versionBytes{kVersionBytesInFlight, [&](std::size_t i) -> std::size_t {
                                  const File& file = files[tasks[i].file];
                                  const std::size_t v = tasks[i].version;
                                  if (v >= file.Versions.size()) return 0;
                                  if (!file.IsMarkdown()) {
                                    return CopyAhead(file.Versions[v]) ? bytesOf(file.Versions[v]) : 0;
                                  }
                                  const std::size_t before = v > 0 ? bytesOf(file.Versions[v - 1]) : 0;
                                  return bytesOf(file.Versions[v]) + before;
                                }};
  // A staged page gives its slot of the count back when it is named or dropped.
  struct Made {
    site::MadePage page;
    std::shared_ptr<void> slot;  ///< holds its units of `staged` while a staged file of it is open
  };
  FreeMemoryTicker freeMemory;
  Status published = RunInOrder<Made>(
      tasks.size(), jobs,
      [&](std::size_t i) -> Result<Made> {
        const File& file = files[tasks[i].file];
        const std::size_t v = tasks[i].version;
        Made made;
        if (v >= file.Versions.size()) return made;
        if (!file.IsMarkdown()) {
          if (!staging || !CopyAhead(file.Versions[v])) return made;
          if (staged.fetch_add(1) + 1 > budget.staged) {
            staged.fetch_sub(1);
            return made;
          }
          made.page.staged = publisher.StageCopy(file, v);
          if (made.page.staged) {
            made.slot = std::shared_ptr<void>(nullptr, [&staged](void*) { staged.fetch_sub(1); });
          } else {
            staged.fetch_sub(1);
          }
          return made;
        }
        // The page, and with it the file's history page when it is made too:
        // both staged or neither, each holding a unit of the count.
        const std::size_t units = publisher.MakesHistory(file, v) ? 2 : 1;
        const bool stage = staging && staged.fetch_add(units) + units <= budget.staged;
        if (staging && !stage) staged.fetch_sub(units);
        // The text of a searched page is taken on the worker from the content
        // it has just converted, so the index costs no second read.
        made.page = publisher.MakePage(file, v, stage, site.index && site::Searched(file, v),
                                       site::PageRenderer::PageKey(fileKeys[tasks[i].file], v));
        if (made.page.staged || (made.page.history && made.page.history->staged)) {
          made.slot = std::shared_ptr<void>(nullptr, [&staged, units](void*) { staged.fetch_sub(units); });
        } else if (stage) {
          staged.fetch_sub(units);
        }
        return made;
      },
      [&](std::size_t i, Made&& made) -> Status {
        File& file = files[tasks[i].file];
        if (Status s = writer.Write(file, tasks[i].version, std::move(made.page)); !s) return s;
        // The file's last task: no page of it is made or written again (the
        // workers are past it, the tasks come in list order). The last file's
        // records stay until the workers have ended: freeing the last records
        // may end the source's library (a repository's object store), whose
        // per-thread state the workers still hold.
        if (tasks[i].version + 1 >= file.Versions.size() && i + 1 < tasks.size()) {
          handOff.Free(std::move(file.Versions));
          file.Versions = std::vector<Version>();
        }
        freeMemory.Tick();
        return {};
      },
      window, versionBytes);
  Status handed = handOff.Finish();
  return published ? handed : published;
}

}  // namespace quillbook::run
