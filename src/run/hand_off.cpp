#include "run/hand_off.hpp"

#include <exception>
#include <system_error>
#include <utility>

namespace quillbook::run {
namespace {

/// Items handed over at once: one lock and at most one wake-up per batch,
/// not per item.
constexpr std::size_t kBatch = 16;
/// Batches that may wait for the thread; then the writer waits for room, so
/// what is held for the thread stays little.
constexpr std::size_t kQueued = 4;

}  // namespace

HandOff::HandOff(site::IndexBuilder* index, bool ownThread) : index_(index) {
  if (!ownThread) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: everything is done at once.
  }
}

HandOff::~HandOff() { (void)Finish(); }

void HandOff::AddPage(site::IndexBuilder::Prepared page) {
  if (!thread_.joinable()) {
    index_->Add(std::move(page));
    return;
  }
  Push(Item{std::move(page), {}});
}

void HandOff::Free(std::vector<Version> versions) {
  if (!thread_.joinable()) return;  // freed as the argument goes
  Push(Item{std::nullopt, std::move(versions)});
}

void HandOff::Push(Item item) {
  gathered_.push_back(std::move(item));
  if (gathered_.size() >= kBatch) HandOver();
}

void HandOff::HandOver() {
  if (gathered_.empty()) return;
  std::unique_lock lock(mutex_);
  writerWaits_ = true;
  wake_.wait(lock, [&] { return queue_.size() < kQueued; });
  writerWaits_ = false;
  queue_.push_back(std::move(gathered_));
  gathered_.clear();
  if (threadWaits_) wake_.notify_all();
}

void HandOff::Run() {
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
    for (Item& item : batch) {
      // After a failure the index is incomplete and unused: no more pages go in.
      if (!item.page || failed_) continue;
      try {
        index_->Add(std::move(*item.page));
      } catch (const std::exception&) {
        failed_ = true;
      }
    }
    batch = Batch();  // the pages' text and the records freed here, off the writer
    lock.lock();
  }
}

Status HandOff::Finish() {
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
