// The descriptor budget of a run: workers and staged pages within the limit.
#include "run/publish_all.hpp"

#include <gtest/gtest.h>

namespace quillbook::run {
namespace {

TEST(DescriptorBudget, WorkersAndStagedPagesFitTheLimit) {
  struct Case {
    unsigned jobs;
    std::size_t limit, inUse;
    unsigned wantJobs;
    std::size_t wantStaged;
  };
  const Case cases[] = {
      {15, 1024, 3, 15, 998},  // plenty: every worker, the rest for pages
      {15, 24, 3, 6, 7},       // ulimit -n 24: fewer workers, a few staged pages
      {4, 24, 3, 4, 9},
      {1, 24, 3, 1, 12},
      {8, 12, 3, 1, 1},        // almost nothing left: one worker, one page
      {8, 5, 10, 1, 1},        // more in use than allowed: still at least one of each
  };
  for (const Case& c : cases) {
    const DescriptorBudget b = BudgetFor(c.jobs, c.limit, c.inUse);
    EXPECT_EQ(b.jobs, c.wantJobs) << c.jobs << " " << c.limit;
    EXPECT_EQ(b.staged, c.wantStaged) << c.jobs << " " << c.limit;
    if (c.limit > c.inUse + 8 + 2) {
      EXPECT_LE(c.inUse + 8 + b.jobs + b.staged, c.limit);
    }
  }
}

}  // namespace
}  // namespace quillbook::run
