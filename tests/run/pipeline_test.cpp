// The ordered pipeline: order of results, the bound on live results, the stop
// at the first failure in index order, and the one-job mode.
#include "run/pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillbook::run {
namespace {

/// Keeps the workers busy for an index-dependent while, so tasks finish out of
/// order; no timing is asserted.
void Jitter(std::size_t i) {
  // 7919 leaves 7 when divided by 23, so indexes 0, 1, 2, 3 and 4 yield 0, 7, 14, 21 and 5 times.
  // Neighbouring tasks thus differ widely in length while a given index behaves the same on each
  // run.
  for (std::size_t k = (i * 7919) % 23; k > 0; --k) std::this_thread::yield();
}

/// Counts the payloads alive at once; moves hand the payload on, so only
/// real results count.
struct Census {
  std::atomic<int> alive{0};
  std::atomic<int> peak{0};
  void Up() {
    int now = ++alive;
    int old = peak.load();
    // Raises the peak without a lock. A failed exchange reloads old, so the loop ends once this
    // value is stored or another thread has stored one at least as high: with now at 3 and the
    // peak raised to 4 meanwhile, it stops.
    while (now > old && !peak.compare_exchange_weak(old, now)) {
    }
  }
  void Down() { --alive; }
};

/// One tracked result value.
struct Payload {
  // Construction and destruction do the counting. The unique_ptr hands on the pointer when a
  // Payload moves, so Up and Down run once per token however often the result changes place.
  struct Token {
    Census* census;
    explicit Token(Census* c) : census(c) { census->Up(); }
    ~Token() { census->Down(); }
  };
  std::unique_ptr<Token> token;
  std::size_t index = 0;
};

TEST(JobCount, ReadsPositiveIntegersOnly) {
  struct Case {
    const char* env;
    unsigned hardware;
    unsigned want;
  };
  // Text that is not purely digits falls back to the hardware count, including " 4" and "+4",
  // which strtol would accept. So do zero and a number too large to hold. A hardware count of 0
  // becomes 1, while a valid but excessive 5000 is capped at kMaxJobs instead of falling back.
  const Case cases[] = {
      {nullptr, 8, 8},
      {"3", 8, 3},
      {"1", 8, 1},
      {"0", 8, 8},
      {"-2", 8, 8},
      {"abc", 8, 8},
      {"4x", 8, 8},
      {" 4", 8, 8},
      {"", 8, 8},
      {"+4", 8, 8},
      {nullptr, 0, 1},
      {"0", 0, 1},
      {"99999999999999999999", 6, 6},
      {"5000", 6, kMaxJobs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JobCountFrom(c.env, c.hardware), c.want) << (c.env ? c.env : "(unset)") << " hw=" << c.hardware;
  }
}

TEST(RunInOrder, ConsumesEveryResultInIndexOrder) {
  for (unsigned jobs : {1u, 2u, 3u, 8u}) {
    // A count of 0 must succeed without a call to consume, and counts of 1 and 7 are below the
    // highest job count.
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
      std::vector<std::size_t> seen;
      Status s = RunInOrder<std::string>(
          count, jobs,
          [](std::size_t i) -> Result<std::string> {
            Jitter(i);
            return std::to_string(i * i);
          },
          [&](std::size_t i, std::string&& v) -> Status {
            // The square ties the value to its index, so a result delivered under the wrong index
            // is noticed.
            EXPECT_EQ(v, std::to_string(i * i));
            seen.push_back(i);
            return {};
          });
      ASSERT_TRUE(s) << s.error().text();
      std::vector<std::size_t> want(count);
      for (std::size_t i = 0; i < count; ++i) want[i] = i;
      EXPECT_EQ(seen, want) << "jobs=" << jobs << " count=" << count;
    }
  }
}

TEST(RunInOrder, KeepsAtMostAWindowOfResultsAlive) {
  struct Case {
    unsigned jobs;
    std::size_t window;  // 0: the default for the job count
  };
  for (const Case c : {Case{2, 0}, Case{4, 0}, Case{8, 0}, Case{8, 3}, Case{3, 1}, Case{8, 5}, Case{2, 2}}) {
    const unsigned jobs = c.jobs;
    const std::size_t window = c.window ? c.window : WindowFor(jobs);
    Census census;
    std::atomic<int> producing{0};
    std::atomic<int> peak_producing{0};
    Status s = RunInOrder<Payload>(
        2000, jobs,
        [&](std::size_t i) -> Result<Payload> {
          int now = ++producing;
          int old = peak_producing.load();
          while (now > old && !peak_producing.compare_exchange_weak(old, now)) {
          }
          Payload p{std::make_unique<Payload::Token>(&census), i};
          --producing;
          return p;
        },
        [&](std::size_t i, Payload&& p) -> Status {
          EXPECT_EQ(p.index, i);
          Jitter(i * 3);  // a slow consumer lets the workers run ahead
          return {};
        },
        c.window);
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_EQ(census.alive.load(), 0);
    EXPECT_GE(census.peak.load(), 1);
    EXPECT_LE(census.peak.load(), static_cast<int>(window)) << "jobs=" << jobs << " window=" << window;
    // A worker produces only into a free slot.
    EXPECT_LE(peak_producing.load(), static_cast<int>(std::min<std::size_t>(jobs, window)));
  }
}

// Weight held by tasks between the start of their production and the end of
// their consumption, which is within what the budget holds for them.
struct Held {
  std::atomic<std::size_t> now{0};
  std::atomic<std::size_t> peak{0};
  void Add(std::size_t w) {
    const std::size_t v = now += w;
    std::size_t old = peak.load();
    while (v > old && !peak.compare_exchange_weak(old, v)) {
    }
  }
};

TEST(RunInOrder, HoldsTheWeightInFlightToTheBudgetPlusTheNextTask) {
  struct Case {
    const char* what;
    std::size_t budget;
    std::size_t (*weight)(std::size_t);
    std::size_t bound;  // the most that may be held at once
    bool alone;         // one task at a time
  };
  const Case cases[] = {
      // Light tasks with a heavy one now and then: the budget, plus one heavy
      // task that goes ahead because the consumer waits for it.
      {"mixed", 20, [](std::size_t i) -> std::size_t { return i % 7 == 0 ? 50 : 3; }, 20 + 50, false},
      // Every task heavier than the budget: one at a time, in order.
      {"all heavy", 10, [](std::size_t) -> std::size_t { return 100; }, 100, true},
  };
  for (const Case& c : cases) {
    for (const unsigned jobs : {2u, 8u}) {
      Held held;
      std::atomic<int> producing{0};
      std::atomic<int> peak_producing{0};
      std::vector<std::size_t> seen;
      const ByteBudget budget{c.budget, c.weight};
      Status s = RunInOrder<std::size_t>(
          300, jobs,
          [&](std::size_t i) -> Result<std::size_t> {
            held.Add(c.weight(i));
            const int now = ++producing;
            int old = peak_producing.load();
            while (now > old && !peak_producing.compare_exchange_weak(old, now)) {
            }
            Jitter(i);
            --producing;
            return i;
          },
          [&](std::size_t i, std::size_t&& v) -> Status {
            EXPECT_EQ(v, i);
            seen.push_back(i);
            Jitter(i * 3);
            held.now -= c.weight(i);
            return {};
          },
          0, budget);
      ASSERT_TRUE(s) << s.error().text();
      EXPECT_EQ(seen.size(), 300u) << c.what;
      EXPECT_LE(held.peak.load(), c.bound) << c.what << " jobs=" << jobs;
      if (c.alone) {
        EXPECT_EQ(peak_producing.load(), 1) << "jobs=" << jobs;
      }
    }
  }
}

// Workers held back by the budget end with the run when it fails.
TEST(RunInOrder, AFailureEndsTheTasksWaitingForTheBudget) {
  for (const std::size_t failAt : {std::size_t{0}, std::size_t{9}}) {
    std::vector<std::size_t> seen;
    const ByteBudget budget{10, [](std::size_t) -> std::size_t { return 8; }};
    Status s = RunInOrder<std::size_t>(
        200, 8,
        [&](std::size_t i) -> Result<std::size_t> {
          if (i == failAt) return Fail("task " + std::to_string(i));
          return i;
        },
        [&](std::size_t i, std::size_t&&) -> Status {
          seen.push_back(i);
          return {};
        },
        0, budget);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), "task " + std::to_string(failAt));
    EXPECT_EQ(seen.size(), failAt);
  }
}

TEST(RunInOrder, ReturnsTheFirstFailureInIndexOrder) {
  // Each case fails some tasks; the earliest must win even when a later one
  // fails sooner, and nothing at or after it may be consumed.
  struct Case {
    std::set<std::size_t> failing;
    std::size_t first;
  };
  // In {37, 40}, task 40 may fail before 37 is done, but the error must name 37. The sets also
  // cover the first and the last index.
  const Case cases[] = {{{0}, 0}, {{37}, 37}, {{37, 40}, 37}, {{999}, 999}, {{5, 6, 7, 500}, 5}};
  for (unsigned jobs : {1u, 2u, 8u}) {
    for (const Case& c : cases) {
      std::mutex mu;
      std::set<std::size_t> started;
      std::vector<std::size_t> seen;
      Status s = RunInOrder<std::size_t>(
          1000, jobs,
          [&](std::size_t i) -> Result<std::size_t> {
            {
              // Several workers insert at once, so the set needs the lock; seen is filled by the
              // consumer on the calling thread and needs none.
              std::lock_guard lock(mu);
              started.insert(i);
            }
            if (c.failing.contains(i)) return Fail("task " + std::to_string(i) + " failed");
            // Tasks before the first failure are slow, so later failures come first.
            if (i < c.first) Jitter(i + 11);
            return i;
          },
          [&](std::size_t i, std::size_t&&) -> Status {
            seen.push_back(i);
            return {};
          });
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().text(), "task " + std::to_string(c.first) + " failed") << "jobs=" << jobs;
      // Exactly the tasks before the failure are consumed: none for {0}, 37 for {37, 40}.
      ASSERT_EQ(seen.size(), c.first);
      for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i);
      // Work after the failure stops: nothing beyond one window past it starts.
      EXPECT_LT(*started.rbegin(), c.first + WindowFor(jobs)) << "jobs=" << jobs;
    }
  }
}

TEST(RunInOrder, StopsAtTheConsumersFailure) {
  for (unsigned jobs : {1u, 2u, 8u}) {
    for (std::size_t failAt : {std::size_t{0}, std::size_t{13}, std::size_t{499}}) {
      std::atomic<std::size_t> highest_started{0};
      std::vector<std::size_t> seen;
      Status s = RunInOrder<std::size_t>(
          500, jobs,
          [&](std::size_t i) -> Result<std::size_t> {
            std::size_t old = highest_started.load();
            // Keeps the highest index that was started, whichever worker reports last.
            while (i > old && !highest_started.compare_exchange_weak(old, i)) {
            }
            return i;
          },
          [&](std::size_t i, std::size_t&& v) -> Status {
            // Recorded before the failure is returned, so the failing index is part of seen. That
            // gives failAt + 1 entries, where a failure in produce leaves out its own index.
            seen.push_back(v);
            if (i == failAt) return Fail("write " + std::to_string(i));
            return {};
          });
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().text(), "write " + std::to_string(failAt));
      ASSERT_EQ(seen.size(), failAt + 1) << "jobs=" << jobs;
      EXPECT_EQ(seen.back(), failAt);
      // Workers may have run ahead of the consumer, but by less than one window: for failAt 13 the
      // highest started index stays below 13 + WindowFor(jobs).
      EXPECT_LT(highest_started.load(), failAt + WindowFor(jobs));
    }
  }
}

TEST(RunInOrder, OneJobRunsEachTaskThenItsConsumerOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  // A plain vector is enough for both callbacks because one job uses no second thread.
  std::vector<std::string> trace;
  Status s = RunInOrder<int>(
      3, 1,
      [&](std::size_t i) -> Result<int> {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        trace.push_back("p" + std::to_string(i));
        return static_cast<int>(i);
      },
      [&](std::size_t i, int&&) -> Status {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        trace.push_back("c" + std::to_string(i));
        return {};
      });
  ASSERT_TRUE(s);
  // Task 1 starts only after result 0 was consumed, so nothing is produced ahead in this mode.
  EXPECT_EQ(trace, (std::vector<std::string>{"p0", "c0", "p1", "c1", "p2", "c2"}));
}

TEST(RunInOrder, SeveralJobsProduceOnWorkersAndConsumeOnTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> on_caller{0};
  // unique_ptr cannot be copied, so this also shows that results are moved all the way from worker
  // to consumer.
  Status s = RunInOrder<std::unique_ptr<int>>(
      64, 4,
      [&](std::size_t i) -> Result<std::unique_ptr<int>> {
        // Tallied in an atomic because produce runs on several threads, and checked once after the
        // run.
        if (std::this_thread::get_id() == caller) ++on_caller;
        return std::make_unique<int>(static_cast<int>(i));
      },
      [&](std::size_t i, std::unique_ptr<int>&& v) -> Status {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(*v, static_cast<int>(i));
        return {};
      });
  ASSERT_TRUE(s);
  EXPECT_EQ(on_caller.load(), 0);
}

// Whatever produce throws becomes the run's error at that index, on any
// number of workers; nothing after it is consumed.
TEST(RunInOrder, ExceptionsInProduceBecomeErrors) {
  // One job throws on the calling thread and four throw on a worker, where an exception that left
  // the thread function would end the process.
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(jobs);
    for (const bool alloc : {true, false}) {
      std::vector<std::size_t> consumed;
      const Status s = RunInOrder<int>(
          50, jobs,
          [&](std::size_t i) -> Result<int> {
            if (i == 17) {
              // bad_alloc is reported with the fixed text "out of memory", the runtime_error with
              // its own message.
              if (alloc) throw std::bad_alloc();
              throw std::runtime_error("thread limit reached");
            }
            return static_cast<int>(i);
          },
          [&](std::size_t i, int) -> Status {
            consumed.push_back(i);
            return {};
          });
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().text(), alloc ? "out of memory" : "thread limit reached");
      // Indexes 0 to 16 come before the throwing task, which makes 17.
      EXPECT_EQ(consumed.size(), 17u);
    }
  }
}

}  // namespace
}  // namespace quillbook::run
