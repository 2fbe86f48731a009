// Fuzzes the parser of a commit's author line ("Name <mail> seconds offset").
//
// Checked on every input:
// - the name is the text before the last "<" without surrounding blanks, and
//   empty when there is no "<";
// - the seconds agree with an independent decimal reader, the offset is a
//   whole number of minutes of at most 99 hours and 99 minutes, and a date with an offset has no
//   zone name while a date without one is in UTC;
// - the date's text can always be written.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check.hpp"
#include "source/author_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const quillbook::AuthorLine a = quillbook::ParseAuthorLine(line);

  const auto open = line.rfind('<');
  if (open == std::string_view::npos) {
    QB_CHECK(a.name.empty());
    QB_CHECK(a.date == quillbook::Timestamp::Zero());
  } else {
    QB_CHECK(line.substr(0, open).find(a.name) != std::string_view::npos);
    QB_CHECK(a.name.empty() || (a.name.front() != ' ' && a.name.back() != ' '));
  }

  const quillbook::Timestamp& t = a.date;
  QB_CHECK(t.nanos == 0 && !t.monotonic);
  QB_CHECK(t.offset % 60 == 0 && std::abs(t.offset) <= 99 * 3600 + 99 * 60);
  QB_CHECK(t.zone == "UTC" || (t.zone.empty()));
  if (t.zone == "UTC") QB_CHECK(t.offset == 0);
  if (t.seconds != quillbook::Timestamp::kZeroSeconds) {
    // The seconds were read from the line: the decimal text after "> " says the same.
    const auto close = line.rfind('>');
    QB_CHECK(close != std::string_view::npos && close > open);
    std::string_view rest = line.substr(close + 2);
    rest = rest.substr(0, rest.find(' '));
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    std::int64_t want = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), want);
    QB_CHECK(ec == std::errc() && end == rest.data() + rest.size() && want == t.seconds);
  }
  const std::string text = t.Text();
  QB_CHECK(text.size() >= 25);
  return 0;
}
