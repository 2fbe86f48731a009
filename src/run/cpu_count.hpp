// How many CPUs this process may run on: its affinity mask, lowered to the CPU
// time its cgroup's quota grants.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillbook::run {

/// The CPUs of the calling thread's affinity mask; 0 when it cannot be read.
unsigned AffinityCpus();

/// The whole CPUs a cgroup v2 "cpu.max" text ("QUOTA PERIOD", both in
/// microseconds) grants, rounded up; nullopt for "max" (no quota) and for a
/// text that is not of that form.
std::optional<unsigned> CpusOfQuota(std::string_view cpuMax);

/// The tightest quota of the process's cgroup and every cgroup above it, for
/// the cgroup file system mounted at `root` and `selfCgroup`, the text of
/// /proc/self/cgroup (its "0::" line names the cgroup); nullopt when none of
/// them sets one or the cgroup cannot be named.
std::optional<unsigned> CgroupCpuLimit(const std::string& root, std::string_view selfCgroup);

/// The CPUs the process may use: the affinity mask's count (the machine's
/// when it cannot be read), at most what the cgroup quota grants; 0 when
/// neither can be known.
unsigned AvailableCpus();

}  // namespace quillbook::run
