// A growable array for the inline parser's stacks.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace quillbook::markdown::detail {

/// A growable array of trivially copyable entries. It grows with realloc, so
/// a large block is moved by remapping its pages instead of being copied into
/// fresh ones, which std::vector cannot do: a stack of a few million entries
/// (one paragraph of emphasis runs) then costs its size once, not twice.
template <class T>
class PodStack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodStack() = default;
  PodStack(const PodStack&) = delete;
  PodStack& operator=(const PodStack&) = delete;
  ~PodStack() { std::free(data_); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow();
    new (data_ + size_) T(value);
    ++size_;
  }
  /// Drops the entries from `n` on, or adds value-initialised ones up to `n`.
  void resize(std::size_t n) {
    while (size_ < n) push_back(T{});
    size_ = n;
  }
  void clear() { size_ = 0; }
  /// Empties the array and gives its storage back.
  void release() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void Grow() {
    const std::size_t capacity = capacity_ == 0 ? 64 : 2 * capacity_;
    void* grown = std::realloc(data_, capacity * sizeof(T));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace quillbook::markdown::detail
