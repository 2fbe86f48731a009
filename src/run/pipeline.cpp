// The worker pool and the in-order hand-over of the ordered pipeline.
#include "run/pipeline.hpp"

#include "run/cpu_count.hpp"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

namespace quillbook::run {

unsigned JobCountFrom(const char* env, unsigned cpus) {
  if (env != nullptr && *env != '\0') {
    unsigned value = 0;
    const char* end = env + std::strlen(env);
    auto [ptr, ec] = std::from_chars(env, end, value);
    if (ec == std::errc() && ptr == end && value > 0) return value < kMaxJobs ? value : kMaxJobs;
  }
  return cpus > 0 ? cpus : 1;
}

unsigned JobCount() { return JobCountFrom(std::getenv("QUILLBOOK_JOBS"), AvailableCpus()); }

std::size_t WindowFor(unsigned jobs) { return 4 * static_cast<std::size_t>(jobs > 0 ? jobs : 1); }

namespace detail {
namespace {

/// One slot's ticket, for the task i that uses it (i % window): 2i while the
/// slot waits for task i to be produced, 2i + 1 once it has been; the consumer
/// moves it to 2(i + window) when it is done with task i, and to kStopped when
/// the run ends. Equality is all that is asked of it, so it may wrap around.
using Ticket = std::uint32_t;
inline constexpr Ticket kStopped = std::numeric_limits<Ticket>::max();

Ticket Free(std::size_t i) { return static_cast<Ticket>(2 * i); }
Ticket Done(std::size_t i) { return static_cast<Ticket>(2 * i + 1); }

/// State shared by the workers and the consumer. A slot and its error belong to
/// the worker holding its task while the ticket says "free", to the consumer
/// while it says "done"; the ticket's release and acquire order the hand-over.
struct Shared {
  explicit Shared(std::size_t window) : tickets(window), errors(window) {
    for (std::size_t k = 0; k < window; ++k) tickets[k].store(Free(k));
  }
  std::atomic<std::size_t> next{0};  ///< the next task index to hand out
  /// Lowest index whose produce failed; no task after it is started.
  std::atomic<std::size_t> first_failed{std::numeric_limits<std::size_t>::max()};
  std::atomic<bool> stop{false};             ///< the consumer has ended the run
  std::vector<std::atomic<Ticket>> tickets;  ///< per slot
  std::vector<std::optional<Error>> errors;  ///< per slot: produce's failure
};

// Waits until `ticket` holds `want`; false when the run was stopped first.
bool Await(const Shared& sh, const std::atomic<Ticket>& ticket, Ticket want) {
  for (;;) {
    const Ticket now = ticket.load(std::memory_order_acquire);
    if (now == want) return true;
    if (now == kStopped || sh.stop.load()) return false;
    ticket.wait(now, std::memory_order_acquire);
  }
}

void Work(Shared& sh, std::size_t count, std::size_t window, const std::function<Status(std::size_t)>& produce) {
  for (;;) {
    const std::size_t i = sh.next.fetch_add(1);
    // Tasks at or before a failed one are still needed; later ones are not.
    if (i >= count || i > sh.first_failed.load() || sh.stop.load()) return;
    std::atomic<Ticket>& ticket = sh.tickets[i % window];
    if (!Await(sh, ticket, Free(i))) return;  // until the consumer is done with task i - window
    Status s = Guarded(produce, i);
    if (!s) {
      sh.errors[i % window] = std::move(s.error());
      std::size_t seen = sh.first_failed.load();
      while (i < seen && !sh.first_failed.compare_exchange_weak(seen, i)) {
      }
    }
    ticket.store(Done(i), std::memory_order_release);
    ticket.notify_all();
  }
}

}  // namespace

Status RunIndexed(std::size_t count, unsigned jobs, std::size_t window,
                  const std::function<Status(std::size_t)>& produce,
                  const std::function<Status(std::size_t)>& consume) {
  if (jobs > count) jobs = static_cast<unsigned>(count);  // an idle worker would only wait
  Shared sh(window);
  std::vector<std::thread> workers;
  try {
    workers.reserve(jobs);
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back([&] { Work(sh, count, window, produce); });
  } catch (const std::exception&) {
    // No more threads (a process or memory limit): go on with those started.
  }
  if (workers.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (Status s = Guarded(produce, i); !s) return s;
      if (Status s = consume(i); !s) return s;
    }
    return {};
  }

  Status result;
  for (std::size_t i = 0; i < count; ++i) {
    std::atomic<Ticket>& ticket = sh.tickets[i % window];
    Await(sh, ticket, Done(i));  // the consumer alone stops the run, so this returns true
    if (std::optional<Error>& e = sh.errors[i % window]; e) {
      result = Fail(std::move(*e));
      break;
    }
    if (Status s = consume(i); !s) {
      result = std::move(s);
      break;
    }
    ticket.store(Free(i + window), std::memory_order_release);
    ticket.notify_all();
  }
  // Wake every worker waiting for a slot; each sees the stop and ends.
  sh.stop.store(true);
  for (std::atomic<Ticket>& ticket : sh.tickets) {
    ticket.store(kStopped, std::memory_order_release);
    ticket.notify_all();
  }
  for (std::thread& t : workers) t.join();
  return result;
}

}  // namespace detail
}  // namespace quillbook::run
