/*
 * Wraps the C library's allocator calls and adds a timer that trims only when its owner calls
 * Tick.
 */
#include "run/allocator.hpp"

#include <malloc.h>

#include <algorithm>

namespace quillbook::run {

void SetUpArenas(unsigned threads) {
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::clamp(threads, 4u, 4096u)));
  ::mallopt(M_TRIM_THRESHOLD, 1 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

void ReturnFreeMemory() { ::malloc_trim(0); }

FreeMemoryTicker::FreeMemoryTicker(std::chrono::milliseconds interval)
    : interval_(interval), next_(std::chrono::steady_clock::now() + interval_) {}

void FreeMemoryTicker::Tick() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  ReturnFreeMemory();
  // The clock is read again, so the time the trim took does not count towards the interval.
  next_ = std::chrono::steady_clock::now() + interval_;
}

}  // namespace quillbook::run
