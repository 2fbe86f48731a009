// The search index fed on a thread of its own: the writer hands it the
// prepared pages in list order and goes on writing while they are added.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "site/search_index.hpp"
#include "util/error.hpp"

namespace quillbook::run {

class SearchFeed {
 public:
  /// Feeds `index` (nullptr: there is none, and Add is never called). With
  /// `ownThread` false, or when no thread can be started, Add adds at once.
  SearchFeed(site::IndexBuilder* index, bool ownThread);
  /// Waits for the pages handed over (Finish).
  ~SearchFeed();
  SearchFeed(const SearchFeed&) = delete;
  SearchFeed& operator=(const SearchFeed&) = delete;

  /// Adds `page` to the index as the next page.
  void Add(site::IndexBuilder::Prepared page);

  /// Returns once every page given to Add is in the index, which is the
  /// caller's alone from then on. Fails with "out of memory" when adding a
  /// page failed so (the index is then incomplete).
  Status Finish();

 private:
  using Batch = std::vector<site::IndexBuilder::Prepared>;
  /// The thread's loop: adds the batches in the order they were handed over.
  void Run();
  /// Hands the pages gathered so far to the thread.
  void HandOver();

  site::IndexBuilder* index_;
  Batch gathered_;  ///< pages given to Add and not yet handed over (the writer's)
  std::mutex mutex_;
  std::condition_variable wake_;  ///< the thread waits on it for work, the writer for room
  std::deque<Batch> queue_;       ///< handed over, not yet taken by the thread
  bool ending_ = false;           ///< no more batches come
  bool failed_ = false;           ///< a page could not be added
  bool threadWaits_ = false;      ///< the thread sleeps on wake_ for work
  bool writerWaits_ = false;      ///< the writer sleeps on wake_ for room
  std::thread thread_;            ///< not joinable: pages are added at once
};

}  // namespace quillbook::run
