// The open record of the run: lines appended one write each, so that every
// line whose write returned is kept even when the process is killed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "site/file_system.hpp"
#include "util/error.hpp"

namespace quillbook::site {

class Journal {
 public:
  Journal() = default;
  /// Appends to the record open at `fd` (taken over); `shown` names it in errors.
  Journal(FileSystem& fs, int fd, std::string shown) : fs_(&fs), fd_(fd), shown_(std::move(shown)) {}
  Journal(Journal&& other) noexcept;
  Journal& operator=(Journal&& other) noexcept;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  /// Confirms what is pending unless a placement went wrong, then closes.
  ~Journal();

  explicit operator bool() const { return fd_ >= 0; }

  /// Appends `line` in one write. Fails with "write <record>: <reason>".
  Status Append(std::string_view line);

  /// Appends the line of an entry about to be put in place; confirms the
  /// entries before it first when many are pending.
  Status Intend(std::string_view line);

  /// The entry last intended did not go in place and its undoing could not
  /// be written: nothing pending may be confirmed any more.
  void Spoil() { spoiled_ = true; }

  /// Confirms every entry intended so far (they are all in place).
  Status Confirm();

 private:
  void Close();

  FileSystem* fs_ = nullptr;
  int fd_ = -1;              ///< the record, open for appending; -1: none
  std::string shown_;        ///< the record's path as errors show it
  std::size_t pending_ = 0;  ///< entries intended since the last confirmation
  bool spoiled_ = false;     ///< see Spoil()
  bool broken_ = false;      ///< a line was cut short: nothing more may be appended
};

}  // namespace quillbook::site
