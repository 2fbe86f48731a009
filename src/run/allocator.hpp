// The C library allocator's settings for a run, and giving back what it holds free.
#pragma once

#include <chrono>

namespace quillbook::run {

/// Limits the allocator's arenas, before any worker starts. Pages are made on
/// the workers and freed on the writer. Where each page carries the whole
/// menu (the default form), an arena per worker would keep its own free menus
/// and pages (tens of MB on a large wiki), so the run's threads share four:
/// with two, fifteen workers waited on the arenas' locks for a fifth of their
/// time (the run took half as long again); four cost about 5 MB more on the
/// medium benchmark wiki. Compact pages are small: each of the run's `threads`
/// (workers, writer, hand-off) has an arena of its own, and none waits on
/// another's lock (the medium wiki a sixth faster, a few MB more).
void LimitArenas(bool compactPages, unsigned threads);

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
