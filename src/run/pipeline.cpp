// The worker pool and the in-order hand-over of the ordered pipeline.
#include "run/pipeline.hpp"

#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace quillbook::run {

unsigned JobCountFrom(const char* env, unsigned hardware) {
  if (env != nullptr && *env != '\0') {
    unsigned value = 0;
    const char* end = env + std::strlen(env);
    auto [ptr, ec] = std::from_chars(env, end, value);
    if (ec == std::errc() && ptr == end && value > 0) return value < kMaxJobs ? value : kMaxJobs;
  }
  return hardware > 0 ? hardware : 1;
}

unsigned JobCount() { return JobCountFrom(std::getenv("QUILLBOOK_JOBS"), std::thread::hardware_concurrency()); }

std::size_t WindowFor(unsigned jobs) { return 4 * static_cast<std::size_t>(jobs > 0 ? jobs : 1); }

namespace detail {
namespace {

/// What the consumer knows about one slot.
enum class SlotState { kFree, kRunning, kDone };

/// State shared by the workers and the consumer, guarded by `mutex`.
struct Shared {
  std::mutex mutex;
  std::condition_variable work_ready;    ///< a worker may start a task, or must stop
  std::condition_variable result_ready;  ///< a task finished
  std::size_t next = 0;                  ///< the next task index to start
  std::size_t consumed = 0;              ///< tasks the consumer has finished with
  /// Lowest index whose produce failed; no task after it is started.
  std::size_t first_failed = std::numeric_limits<std::size_t>::max();
  bool stop = false;                             ///< the consumer has ended the run
  std::vector<SlotState> state;                  ///< per slot
  std::vector<std::optional<Error>> errors;      ///< per slot: produce's failure
};

void Work(Shared& sh, std::size_t count, std::size_t window, const std::function<Status(std::size_t)>& produce) {
  std::unique_lock lock(sh.mutex);
  for (;;) {
    // Tasks at or before a failed one are still needed; later ones are not.
    auto nothing_left = [&] { return sh.stop || sh.next >= count || sh.next > sh.first_failed; };
    sh.work_ready.wait(lock, [&] { return nothing_left() || sh.next < sh.consumed + window; });
    if (nothing_left()) return;
    const std::size_t i = sh.next++;
    sh.state[i % window] = SlotState::kRunning;
    lock.unlock();
    Status s = produce(i);
    lock.lock();
    if (!s) {
      sh.errors[i % window] = std::move(s.error());
      if (i < sh.first_failed) sh.first_failed = i;
      sh.work_ready.notify_all();  // idle workers may now have nothing left to do
    }
    sh.state[i % window] = SlotState::kDone;
    sh.result_ready.notify_one();
  }
}

}  // namespace

Status RunIndexed(std::size_t count, unsigned jobs, std::size_t window,
                  const std::function<Status(std::size_t)>& produce,
                  const std::function<Status(std::size_t)>& consume) {
  if (jobs > count) jobs = static_cast<unsigned>(count);  // an idle worker would only wait
  Shared sh;
  sh.state.assign(window, SlotState::kFree);
  sh.errors.resize(window);
  std::vector<std::thread> workers;
  workers.reserve(jobs);
  for (unsigned j = 0; j < jobs; ++j) workers.emplace_back([&] { Work(sh, count, window, produce); });

  Status result;
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_lock lock(sh.mutex);
    sh.result_ready.wait(lock, [&] { return sh.state[i % window] == SlotState::kDone; });
    if (std::optional<Error>& e = sh.errors[i % window]; e) {
      result = Fail(std::move(*e));
      break;
    }
    lock.unlock();
    Status s = consume(i);
    lock.lock();
    if (!s) {
      result = std::move(s);
      break;
    }
    sh.state[i % window] = SlotState::kFree;
    ++sh.consumed;
    sh.work_ready.notify_one();  // one slot is free: one more task may start
  }
  {
    std::lock_guard lock(sh.mutex);
    sh.stop = true;
  }
  sh.work_ready.notify_all();
  for (std::thread& t : workers) t.join();
  return result;
}

}  // namespace detail
}  // namespace quillbook::run
