// The worker pool and the in-order hand-over of the ordered pipeline.
#include "run/pipeline.hpp"

#include "run/cpu_count.hpp"

#include <array>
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
  Shared(std::size_t window, const ByteBudget& budget) : tickets(window), errors(window), budget(budget) {
    for (std::size_t k = 0; k < window; ++k) tickets[k].store(Free(k));
    if (budget.bytes != 0) weights.resize(window);
  }
  std::atomic<std::size_t> next{0};  ///< the next task index to hand out
  /// Lowest index whose produce failed; no task after it is started.
  std::atomic<std::size_t> first_failed{std::numeric_limits<std::size_t>::max()};
  std::atomic<bool> stop{false};             ///< the consumer has ended the run
  std::vector<std::atomic<Ticket>> tickets;  ///< per slot
  std::vector<std::optional<Error>> errors;  ///< per slot: produce's failure
  const ByteBudget& budget;                  ///< bytes 0: no bound
  std::vector<std::size_t> weights;          ///< per slot: the weight its task took; empty without a bound
  std::atomic<std::size_t> used{0};          ///< weight of the tasks taken and not yet consumed
  std::atomic<std::size_t> front{0};         ///< the task the consumer waits for
  /// Changes whenever weight is given back or the front moves (or the run
  /// stops): what a worker held back by the budget waits on.
  std::atomic<std::uint32_t> budgetEpoch{0};
  std::atomic<std::uint32_t> budgetWaiters{0};  ///< workers asleep on budgetEpoch
  /// A worker whose slot is still taken sleeps until the consumer has
  /// finished the round (a batch of `batch` tasks; round n ends when n * batch
  /// tasks are consumed) that holds the task before its slot's, and the
  /// consumer wakes sleepers once per round instead of once per task: each
  /// wake-up is a system call on the consumer's thread, which sets the pace of
  /// the run. batch is at most half the window, so the round a worker waits
  /// for ends before the consumer needs its task. Round n is told on
  /// roundDone[n % kRoundWords] (which holds the last such round ended, and
  /// may wrap around), so a wake-up reaches only the workers waiting for it.
  static constexpr std::uint32_t kRoundWords = 8;
  std::size_t batch = 1;
  std::array<std::atomic<std::uint32_t>, kRoundWords> roundDone{};
};

// Takes task i's weight `w` from the budget: at once when it fits or when i is
// the task the consumer waits for, else once one of the two holds. False when
// the run was stopped first.
bool TakeWeight(Shared& sh, std::size_t i, std::size_t w) {
  for (;;) {
    const std::uint32_t epoch = sh.budgetEpoch.load(std::memory_order_acquire);
    if (sh.stop.load()) return false;
    if (sh.front.load() == i) {
      sh.used.fetch_add(w);
      return true;
    }
    std::size_t used = sh.used.load();
    while (w <= sh.budget.bytes && used <= sh.budget.bytes - w) {
      if (sh.used.compare_exchange_weak(used, used + w)) return true;
    }
    // Counted before the epoch is looked at again, so GiveBack either sees
    // the count and wakes this worker, or changed the epoch before this look.
    sh.budgetWaiters.fetch_add(1);
    if (sh.budgetEpoch.load() == epoch) sh.budgetEpoch.wait(epoch, std::memory_order_acquire);
    sh.budgetWaiters.fetch_sub(1);
  }
}

// The consumer's side: task i's weight is given back and task i + 1 is the one
// it waits for now.
void GiveBack(Shared& sh, std::size_t i) {
  if (sh.budget.bytes == 0) return;
  sh.used.fetch_sub(sh.weights[i % sh.weights.size()]);
  sh.front.store(i + 1);
  sh.budgetEpoch.fetch_add(1);
  if (sh.budgetWaiters.load() != 0) sh.budgetEpoch.notify_all();
}

// Waits until `ticket` holds `want`; false when the run was stopped first.
bool Await(const Shared& sh, const std::atomic<Ticket>& ticket, Ticket want) {
  for (;;) {
    const Ticket now = ticket.load(std::memory_order_acquire);
    if (now == want) return true;
    if (now == kStopped || sh.stop.load()) return false;
    ticket.wait(now, std::memory_order_acquire);
  }
}

// Waits until slot i % window is free for task i, that is until the consumer
// is done with task i - window; false when the run was stopped first. The
// worker sleeps on the rounds, for the round that holds that task.
bool AwaitSlot(Shared& sh, std::size_t i, std::size_t window) {
  const std::atomic<Ticket>& ticket = sh.tickets[i % window];
  const Ticket now = ticket.load(std::memory_order_acquire);
  if (now == Free(i)) return true;
  if (now == kStopped || i < window) return Await(sh, ticket, Free(i));
  // consume(i - window) returns before the consumer's count reaches i - window + 1.
  const std::size_t needed = i - window + 1;
  const auto target = static_cast<std::uint32_t>((needed + sh.batch - 1) / sh.batch);
  std::atomic<std::uint32_t>& done = sh.roundDone[target % Shared::kRoundWords];
  for (;;) {
    const std::uint32_t round = done.load(std::memory_order_acquire);
    if (sh.stop.load()) return false;
    if (static_cast<std::int32_t>(round - target) >= 0) break;
    done.wait(round, std::memory_order_acquire);
  }
  return Await(sh, ticket, Free(i));
}

void Work(Shared& sh, std::size_t count, std::size_t window, const std::function<Status(std::size_t)>& produce) {
  for (;;) {
    const std::size_t i = sh.next.fetch_add(1);
    // Tasks at or before a failed one are still needed; later ones are not.
    if (i >= count || i > sh.first_failed.load() || sh.stop.load()) return;
    std::atomic<Ticket>& ticket = sh.tickets[i % window];
    if (!AwaitSlot(sh, i, window)) return;
    if (sh.budget.bytes != 0) {
      const std::size_t w = sh.budget.weigh(i);
      if (!TakeWeight(sh, i, w)) return;
      sh.weights[i % window] = w;
    }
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
                  const std::function<Status(std::size_t)>& produce, const std::function<Status(std::size_t)>& consume,
                  const ByteBudget& budget) {
  if (jobs > count) jobs = static_cast<unsigned>(count);  // an idle worker would only wait
  Shared sh(window, budget);
  sh.batch = window / 2 > 0 ? window / 2 : 1;
  // Before any round has ended, each word holds a round before the first
  // (round 0 - kRoundWords + k), so every worker waiting on it sleeps.
  for (std::uint32_t k = 0; k < Shared::kRoundWords; ++k) sh.roundDone[k].store(k - Shared::kRoundWords);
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
    GiveBack(sh, i);
    // Workers wait for their slot on the rounds (AwaitSlot), so the ticket
    // itself needs no wake-up.
    ticket.store(Free(i + window), std::memory_order_release);
    if ((i + 1) % sh.batch == 0) {
      const auto round = static_cast<std::uint32_t>((i + 1) / sh.batch);
      std::atomic<std::uint32_t>& done = sh.roundDone[round % Shared::kRoundWords];
      done.store(round, std::memory_order_release);
      done.notify_all();
    }
  }
  // Wake every worker waiting for a slot; each sees the stop and ends.
  sh.stop.store(true);
  sh.budgetEpoch.fetch_add(1, std::memory_order_release);
  sh.budgetEpoch.notify_all();
  for (std::atomic<std::uint32_t>& done : sh.roundDone) {
    done.fetch_add(1, std::memory_order_release);
    done.notify_all();
  }
  for (std::atomic<Ticket>& ticket : sh.tickets) {
    ticket.store(kStopped, std::memory_order_release);
    ticket.notify_all();
  }
  for (std::thread& t : workers) t.join();
  return result;
}

}  // namespace detail
}  // namespace quillbook::run
