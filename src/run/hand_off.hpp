// Work the writer hands off to a thread of its own: the searched pages added
// to the search index and the records of the files written freed, in the
// order handed over, while the writer, which sets the pace of the run, goes on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "model/version.hpp"
#include "site/search_index.hpp"
#include "util/error.hpp"

namespace quillbook::run {

class HandOff {
 public:
  /// Feeds `index` (nullptr: there is none, and AddPage is never called).
  /// With `ownThread` false, or when no thread can be started, everything is
  /// done at once on the caller's thread.
  HandOff(site::IndexBuilder* index, bool ownThread);
  /// Waits for what was handed over (Finish).
  ~HandOff();
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  /// Adds `page` to the index as the next page.
  void AddPage(site::IndexBuilder::Prepared page);

  /// Frees `versions` (a file's records, no longer read by anyone).
  void Free(std::vector<Version> versions);

  /// Returns once every page handed over is in the index, which is the
  /// caller's alone from then on, and every record handed over is freed.
  /// Fails with "out of memory" when adding a page failed so (the index is
  /// then incomplete).
  Status Finish();

 private:
  /// One thing handed over.
  struct Item {
    std::optional<site::IndexBuilder::Prepared> page;  ///< to be added to the index
    std::vector<Version> versions;                     ///< to be freed
  };
  using Batch = std::vector<Item>;
  /// Queues `item`, handing the batch over when it is full.
  void Push(Item item);
  /// The thread's loop: does the batches in the order they were handed over.
  void Run();
  /// Hands the items gathered so far to the thread.
  void HandOver();

  site::IndexBuilder* index_;
  Batch gathered_;  ///< handed to Push and not yet to the thread (the writer's)
  std::mutex mutex_;
  std::condition_variable wake_;  ///< the thread waits on it for work, the writer for room
  std::deque<Batch> queue_;       ///< handed over, not yet taken by the thread
  bool ending_ = false;           ///< no more batches come
  bool failed_ = false;           ///< a page could not be added
  bool threadWaits_ = false;      ///< the thread sleeps on wake_ for work
  bool writerWaits_ = false;      ///< the writer sleeps on wake_ for room
  std::thread thread_;            ///< not joinable: everything is done at once
};

}  // namespace quillbook::run
