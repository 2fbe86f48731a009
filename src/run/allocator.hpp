// The C library allocator's settings for a run, and giving back what it holds free.
#pragma once

#include <chrono>

namespace quillbook::run {

/// Sets the allocator up for a run of `threads` threads (workers, writer,
/// hand-off), before any of them starts. Each thread gets an arena of its own,
/// so no worker waits on another's lock (with four arenas for seventeen
/// threads the medium benchmark wiki's workers slept on them tens of thousands
/// of times a run, and the run took a sixth longer). What an arena keeps free
/// at its top is given back once it passes 1 MB: left to adjust itself, that
/// limit climbs to twice the largest page freed, and with an arena per thread
/// the arenas then kept 20-25 MB of freed pages between trims on the large
/// benchmark wiki. Fixing it fixes the size from which allocations are mapped
/// on their own too; that stays at 32 MB, the most it adjusts itself to, as
/// pages mapped and unmapped one by one cost page faults and every thread's
/// TLB.
void SetUpArenas(unsigned threads);

/// Gives the free memory the allocator holds back to the system: after a phase
/// that freed much (the source's working state, the pages' records), so that
/// the next phase's peak does not come on top of it.
void ReturnFreeMemory();

/// Gives the allocator's free memory back at most once per interval while
/// pages are made: the workers' arenas keep the room of the pages they freed,
/// scattered among what lives on (the search index's words), and that room
/// would otherwise grow with the run. By time, not by page, so that a long
/// history pays the same small share of the writer's time as a short one.
class FreeMemoryTicker {
 public:
  explicit FreeMemoryTicker(std::chrono::milliseconds interval = std::chrono::milliseconds(200));
  /// Returns the free memory when the interval has passed since the last time.
  void Tick();

 private:
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point next_;  ///< the next time Tick returns memory
};

}  // namespace quillbook::run
