// A small thread-safe cache that forgets the least recently used entry.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quillbook::site {

/// Holds at most `capacity` values; every member may be called from several
/// threads. Values are returned as copies (make them cheap: shared pointers).
template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
 public:
  explicit LruCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  /// The value of `key`, now the most recently used; empty when absent.
  std::optional<Value> Find(const Key& key) {
    std::lock_guard lock(mutex_);
    const auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->second;
  }

  /// Stores `value` under `key` (replacing an older one), forgetting the least
  /// recently used entry when the cache is full.
  void Put(const Key& key, Value value) {
    std::lock_guard lock(mutex_);
    if (const auto it = index_.find(key); it != index_.end()) {
      it->second->second = std::move(value);
      entries_.splice(entries_.begin(), entries_, it->second);
      return;
    }
    entries_.emplace_front(key, std::move(value));
    index_.emplace(key, entries_.begin());
    if (entries_.size() > capacity_) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
  }

 private:
  using Entries = std::list<std::pair<Key, Value>>;
  std::size_t capacity_;  ///< the most entries kept
  std::mutex mutex_;      ///< guards both containers
  Entries entries_;       ///< most recently used first
  std::unordered_map<Key, typename Entries::iterator, Hash> index_;
};

}  // namespace quillbook::site
