#include "run/cpu_count.hpp"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <thread>

#include "source/file_text.hpp"

namespace quillbook::run {
namespace {

/// Bounds the mask sizes tried: the kernel accepts masks of at least its own
/// CPU limit, which is at most this.
constexpr int kMaxMaskCpus = 1 << 16;

// The unsigned decimal number that is all of `text`.
std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// The path of the cgroup v2 line of /proc/self/cgroup ("0::/a/b"); nullopt
// when there is none or it climbs out of the mounted hierarchy ("/.." when the
// cgroup lies outside the process's cgroup namespace).
std::optional<std::string_view> UnifiedPath(std::string_view selfCgroup) {
  while (!selfCgroup.empty()) {
    const std::size_t eol = std::min(selfCgroup.find('\n'), selfCgroup.size());
    const std::string_view line = selfCgroup.substr(0, eol);
    selfCgroup.remove_prefix(std::min(eol + 1, selfCgroup.size()));
    if (!line.starts_with("0::/")) continue;
    const std::string_view path = line.substr(3);
    for (std::size_t at = 0; at != std::string_view::npos;) {
      const std::size_t next = path.find('/', at + 1);
      if (path.substr(at + 1, next == std::string_view::npos ? next : next - at - 1) == "..") return std::nullopt;
      at = next;
    }
    return path;
  }
  return std::nullopt;
}

// The quota of the one cgroup folder `dir`; nullopt when it sets none.
std::optional<unsigned> QuotaOf(const std::string& dir) {
  auto text = ReadFileIfPresent(dir + "/cpu.max", kSmallFileLimit);
  if (!text || !*text) return std::nullopt;
  return CpusOfQuota(**text);
}

}  // namespace

unsigned AffinityCpus() {
  for (int cpus = 1024; cpus <= kMaxMaskCpus; cpus *= 2) {
    std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(cpus), [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    if (::sched_getaffinity(0, size, set.get()) == 0) return static_cast<unsigned>(CPU_COUNT_S(size, set.get()));
    if (errno != EINVAL) return 0;  // EINVAL: the kernel's mask is larger than this one
  }
  return 0;
}

std::optional<unsigned> CpusOfQuota(std::string_view cpuMax) {
  while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' ')) cpuMax.remove_suffix(1);
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto quota = Number(cpuMax.substr(0, space));
  const auto period = Number(cpuMax.substr(space + 1));
  if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
  const std::uint64_t cpus = *quota / *period + (*quota % *period != 0);
  return static_cast<unsigned>(std::min<std::uint64_t>(cpus, kMaxMaskCpus));
}

std::optional<unsigned> CgroupCpuLimit(const std::string& root, std::string_view selfCgroup) {
  const auto path = UnifiedPath(selfCgroup);
  if (!path) return std::nullopt;
  // From the process's own cgroup up to the hierarchy's root: a parent's
  // quota bounds every cgroup below it.
  std::optional<unsigned> limit;
  std::string_view rel = *path;
  for (;;) {
    while (rel.ends_with('/')) rel.remove_suffix(1);
    if (const auto q = QuotaOf(root + std::string(rel)); q && (!limit || *q < *limit)) limit = q;
    if (rel.empty()) return limit;
    rel = rel.substr(0, rel.rfind('/'));
  }
}

unsigned AvailableCpus() {
  unsigned cpus = AffinityCpus();
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  auto self = ReadFileIfPresent("/proc/self/cgroup", kSmallFileLimit);
  if (self && *self) {
    if (const auto quota = CgroupCpuLimit("/sys/fs/cgroup", **self); quota && (cpus == 0 || *quota < cpus)) {
      cpus = *quota;
    }
  }
  return cpus;
}

}  // namespace quillbook::run
