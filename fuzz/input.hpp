// Turning a fuzzer's bytes into the pieces a target feeds its parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillbook::fuzz {

/// The input cut at every NUL byte; always at least one (possibly empty) field.
inline std::vector<std::string> SplitAtNul(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  return fields;
}

}  // namespace quillbook::fuzz
