#include "run/search_feed.hpp"

#include <exception>
#include <system_error>
#include <utility>

namespace quillbook::run {
namespace {

/// Pages handed over at once: one lock and at most one wake-up per batch,
/// not per page.
constexpr std::size_t kBatch = 16;
/// Batches that may wait for the thread; then the writer waits for room, so
/// the prepared pages held stay few.
constexpr std::size_t kQueued = 4;

}  // namespace

SearchFeed::SearchFeed(site::IndexBuilder* index, bool ownThread) : index_(index) {
  if (index_ == nullptr || !ownThread) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the pages are added at once.
  }
}

SearchFeed::~SearchFeed() { (void)Finish(); }

void SearchFeed::Add(site::IndexBuilder::Prepared page) {
  if (!thread_.joinable()) {
    index_->Add(std::move(page));
    return;
  }
  gathered_.push_back(std::move(page));
  if (gathered_.size() >= kBatch) HandOver();
}

void SearchFeed::HandOver() {
  if (gathered_.empty()) return;
  std::unique_lock lock(mutex_);
  writerWaits_ = true;
  wake_.wait(lock, [&] { return queue_.size() < kQueued; });
  writerWaits_ = false;
  queue_.push_back(std::move(gathered_));
  gathered_.clear();
  if (threadWaits_) wake_.notify_all();
}

void SearchFeed::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    threadWaits_ = true;
    wake_.wait(lock, [&] { return !queue_.empty() || ending_; });
    threadWaits_ = false;
    if (queue_.empty()) return;
    Batch batch = std::move(queue_.front());
    queue_.pop_front();
    if (writerWaits_) wake_.notify_all();
    lock.unlock();
    try {
      // After a failure the index is incomplete and unused: the rest is dropped.
      if (!failed_) {
        for (auto& page : batch) index_->Add(std::move(page));
      }
    } catch (const std::exception&) {
      failed_ = true;
    }
    batch = Batch();
    lock.lock();
  }
}

Status SearchFeed::Finish() {
  if (thread_.joinable()) {
    HandOver();
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  if (failed_) return Fail("out of memory");
  return {};
}

}  // namespace quillbook::run
