// An ordered pipeline: tasks run on a pool of worker threads, their results
// reach one consumer (the calling thread) strictly in index order.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "util/error.hpp"

namespace quillbook::run {

/// The most workers a run starts, however many QUILLBOOK_JOBS asks for.
inline constexpr unsigned kMaxJobs = 1024;

/// The worker count of a run: the environment variable QUILLBOOK_JOBS when it
/// holds a positive decimal integer (at most kMaxJobs), else the number of
/// CPUs the process may run on (AvailableCpus; at least 1).
unsigned JobCount();

/// JobCount's rule applied to a given value of QUILLBOOK_JOBS (nullptr: unset)
/// and a given CPU count (0: unknown).
unsigned JobCountFrom(const char* env, unsigned cpus);

/// How many results may be alive at once for `jobs` workers by default: enough
/// to keep every worker busy while the consumer works through a slow result.
std::size_t WindowFor(unsigned jobs);

/// Bounds what the tasks in flight hold, in bytes of their own measure (for
/// pages: the version's bytes). A worker takes a task's weight before it
/// produces it and the consumer gives it back once it has consumed it, so the
/// produced and unconsumed tasks together hold at most `bytes`, plus the task
/// the consumer waits for, which always goes ahead (one task may be heavier
/// than the whole budget, and the consumer never waits on a budget held by
/// tasks it has yet to reach).
struct ByteBudget {
  std::size_t bytes = 0;                          ///< 0: no bound
  std::function<std::size_t(std::size_t)> weigh;  ///< task index -> its weight; called on the workers
};

namespace detail {

/// Calls `produce(i)` and turns whatever it throws into an error (an
/// allocation that failed, a system error), so no exception leaves a worker.
template <class Produce>
auto Guarded(Produce& produce, std::size_t i) -> decltype(produce(i)) {
  try {
    return produce(i);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(e.what());
  } catch (...) {
    return Fail("unknown failure while making a page");
  }
}

/// The scheduling core, independent of the result type. `produce(i)` runs on
/// the workers (or the calling thread when `jobs` is 1) and must store its
/// result in slot i % window itself; `consume(i)` runs on the calling thread
/// in index order, only after produce(i) has succeeded. produce(i) starts
/// only once consume(i - window) has returned, so a slot is never used by two
/// tasks at once. The first failure in index order is returned; after it no
/// task is started and nothing more is consumed. When not every worker can be
/// started, the ones that were go on alone; with none, the calling thread
/// produces each task itself before consuming it. `budget` (when its bytes
/// are not 0) holds back workers as ByteBudget says.
Status RunIndexed(std::size_t count, unsigned jobs, std::size_t window,
                  const std::function<Status(std::size_t)>& produce, const std::function<Status(std::size_t)>& consume,
                  const ByteBudget& budget = {});

}  // namespace detail

/// Runs `produce(i)` (returning Result<T>) for i = 0..count-1 on `jobs`
/// workers and hands each value to `consume(i, T&&)` (returning Status) on the
/// calling thread in index order. At most WindowFor(jobs) values are alive at
/// once, so memory does not grow with `count`. The first failure in index
/// order, whether produce's or consume's, ends the run and is returned: later
/// values are dropped unconsumed. With one job everything runs on the calling
/// thread, one task after the other, and no thread is started. produce must
/// be safe to call from several threads at once and should have no visible
/// effects, since its work for tasks after a failure is thrown away.
///
/// `window`, when not 0, replaces WindowFor(jobs): for results so large that
/// fewer of them should be alive at once. `budget` bounds the weight of the
/// tasks in flight besides their number (with one job, one task is in flight).
template <class T, class Produce, class Consume>
Status RunInOrder(std::size_t count, unsigned jobs, Produce&& produce, Consume&& consume, std::size_t window = 0,
                  const ByteBudget& budget = {}) {
  if (jobs <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result<T> value = detail::Guarded(produce, i);
      if (!value) return Fail(std::move(value.error()));
      if (Status s = consume(i, std::move(*value)); !s) return s;
    }
    return {};
  }
  if (window == 0) window = WindowFor(jobs);
  std::vector<std::optional<T>> slots(window);
  return detail::RunIndexed(
      count, jobs, window,
      [&](std::size_t i) -> Status {
        Result<T> value = detail::Guarded(produce, i);
        if (!value) return Fail(std::move(value.error()));
        slots[i % window].emplace(std::move(*value));
        return {};
      },
      [&](std::size_t i) -> Status {
        std::optional<T>& slot = slots[i % window];
        T value = std::move(*slot);
        slot.reset();
        return consume(i, std::move(value));
      },
      budget);
}

}  // namespace quillbook::run
