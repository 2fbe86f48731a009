// The CPU count a run sizes its workers by: the cgroup quota's text, the walk
// up a fixture cgroup tree, and the affinity mask of the calling thread.
#include "run/cpu_count.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "run/pipeline.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::run {
namespace {

using testing::TempDir;
using testing::WriteAll;

TEST(CpusOfQuota, RoundsTheQuotaUpToWholeCpus) {
  struct Case {
    const char* text;
    std::optional<unsigned> want;
  };
  const Case cases[] = {
      {"max 100000\n", std::nullopt},
      {"200000 100000\n", 2},
      {"150000 100000\n", 2},
      {"50000 100000", 1},
      {"1000 100000\n", 1},
      {"100000 100000", 1},
      {"1600000 100000\n", 16},
      {"0 100000", std::nullopt},
      {"100000 0", std::nullopt},
      {"100000", std::nullopt},
      {"", std::nullopt},
      {"abc 100000", std::nullopt},
      {"-100000 100000", std::nullopt},
      {"100000  100000", std::nullopt},
      {"99999999999999999999 100000", std::nullopt},
      {"18446744073709551615 1", 1u << 16},
  };
  for (const Case& c : cases) EXPECT_EQ(CpusOfQuota(c.text), c.want) << '"' << c.text << '"';
}

// A cgroup tree as the kernel mounts it: cpu.max in every cgroup but the root.
class CgroupTree : public ::testing::Test {
 protected:
  void Quota(const std::string& cgroup, const std::string& text) { WriteAll(dir_ / (cgroup + "/cpu.max"), text); }
  std::optional<unsigned> Limit(const std::string& self) { return CgroupCpuLimit(dir_.path(), self); }
  TempDir dir_;
};

TEST_F(CgroupTree, TakesTheTightestQuotaOnThePathToTheRoot) {
  Quota("ci", "max 100000\n");
  Quota("ci/job", "300000 100000\n");
  Quota("ci/job/step", "max 100000\n");
  Quota("other", "100000 100000\n");
  EXPECT_EQ(Limit("0::/ci/job/step\n"), 3u);
  EXPECT_EQ(Limit("0::/ci/job\n"), 3u);
  EXPECT_EQ(Limit("0::/ci\n"), std::nullopt);
  EXPECT_EQ(Limit("0::/other\n"), 1u);
  // A parent's quota bounds its children's larger ones.
  Quota("ci", "200000 100000\n");
  EXPECT_EQ(Limit("0::/ci/job/step\n"), 2u);
  // cgroup v1 lines are passed over; the unified line may come last.
  EXPECT_EQ(Limit("12:cpu,cpuacct:/other\n1:name=systemd:/x\n0::/ci/job\n"), 2u);
}

TEST_F(CgroupTree, ReadsTheNamespacesRootAndNothingOutsideIt) {
  // Inside a cgroup namespace the process's own cgroup is the mount's root.
  Quota("", "250000 100000\n");
  EXPECT_EQ(Limit("0::/\n"), 3u);
  Quota("a", "100000 100000\n");
  EXPECT_EQ(Limit("0::/a\n"), 1u);
  EXPECT_EQ(Limit("0::/a/missing/deeper\n"), 1u);
  // No unified line, or a cgroup outside the mounted tree: no quota is known.
  EXPECT_EQ(Limit(""), std::nullopt);
  EXPECT_EQ(Limit("12:cpu:/a\n"), std::nullopt);
  EXPECT_EQ(Limit("0::/../a\n"), std::nullopt);
  EXPECT_EQ(Limit("0::/a/..\n"), std::nullopt);
  // A cpu.max that is no quota text counts as none.
  Quota("b", "garbage\n");
  EXPECT_EQ(Limit("0::/b\n"), 3u);
}

// Pins the calling thread to the first `n` CPUs of its mask for one scope.
class Pinned {
 public:
  explicit Pinned(int n) {
    CPU_ZERO(&old_);
    if (::sched_getaffinity(0, sizeof old_, &old_) != 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; ++cpu) {
      if (CPU_ISSET(cpu, &old_)) {
        CPU_SET(cpu, &set);
        ++taken;
      }
    }
    ok_ = taken == n && ::sched_setaffinity(0, sizeof set, &set) == 0;
  }
  ~Pinned() {
    if (ok_) ::sched_setaffinity(0, sizeof old_, &old_);
  }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  bool ok() const { return ok_; }

 private:
  cpu_set_t old_;
  bool ok_ = false;
};

TEST(AvailableCpus, FollowsTheAffinityMask) {
  const unsigned all = AffinityCpus();
  ASSERT_GE(all, 1u);
  EXPECT_LE(AvailableCpus(), all);
  const char* jobs = std::getenv("QUILLBOOK_JOBS");
  const std::optional<std::string> saved = jobs ? std::optional<std::string>(jobs) : std::nullopt;
  ::unsetenv("QUILLBOOK_JOBS");
  for (const int n : {1, 2}) {
    Pinned pin(n);
    if (!pin.ok()) continue;  // fewer CPUs than that
    EXPECT_EQ(AffinityCpus(), static_cast<unsigned>(n));
    EXPECT_GE(AvailableCpus(), 1u);
    EXPECT_LE(AvailableCpus(), static_cast<unsigned>(n));
    EXPECT_EQ(JobCount(), AvailableCpus());
    // The environment still decides over the mask.
    ::setenv("QUILLBOOK_JOBS", "7", 1);
    EXPECT_EQ(JobCount(), 7u);
    ::unsetenv("QUILLBOOK_JOBS");
  }
  if (saved) ::setenv("QUILLBOOK_JOBS", saved->c_str(), 1);
}

}  // namespace
}  // namespace quillbook::run
