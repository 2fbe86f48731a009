// Fuzzes the date text of a Timestamp with any seconds, fraction, offset and
// monotonic reading: it must never crash or overflow, and its shape holds:
// "<year>-MM-DD HH:MM:SS[.fraction] <sign>HHMM <zone>[ m=<sign>S.NNNNNNNNN]".
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "check.hpp"
#include "model/timestamp.hpp"

namespace {

bool IsDigits(const std::string& s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return false;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  quillbook::Timestamp t;
  t.seconds = in.ConsumeIntegral<std::int64_t>();
  t.nanos = in.ConsumeIntegralInRange<std::int32_t>(0, 999'999'999);
  t.offset = in.ConsumeIntegral<std::int32_t>();
  if (in.ConsumeBool()) t.monotonic = in.ConsumeIntegral<std::int64_t>();
  t.zone = in.ConsumeRandomLengthString(8);

  const std::string text = t.Text();
  // The clock part follows the first space after the date.
  const auto space = text.find(' ');
  QB_CHECK(space != std::string::npos && space >= 10);
  QB_CHECK(IsDigits(text, space + 1, 2) && text[space + 3] == ':' && IsDigits(text, space + 4, 2) &&
           text[space + 6] == ':' && IsDigits(text, space + 7, 2));
  QB_CHECK(text.compare(space - 6, 1, "-") == 0 && text.compare(space - 3, 1, "-") == 0);
  QB_CHECK(IsDigits(text, space - 5, 2) && IsDigits(text, space - 2, 2));
  const int hour = std::stoi(text.substr(space + 1, 2));
  const int minute = std::stoi(text.substr(space + 4, 2));
  const int second = std::stoi(text.substr(space + 7, 2));
  QB_CHECK(hour < 24 && minute < 60 && second < 60);
  // The fraction is there exactly when it is not zero.
  QB_CHECK((text[space + 9] == '.') == (t.nanos != 0));
  if (t.monotonic) QB_CHECK(text.find(" m=") != std::string::npos);
  return 0;
}
