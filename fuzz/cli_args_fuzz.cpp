// Fuzzes the argument parser and the command around it.
//
// Input: the arguments after the program's path, separated by NUL bytes.
// Checked on every input:
// - a failed parse reports one of the parser's three error forms, and an
//   undefined option's name is none of the defined ones;
// - a text option's value is the default or comes from the arguments (a whole
//   argument, or the inline value after "=");
// - the command asks for a run, with the parsed options, only when the arguments ask for it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "input.hpp"
#include "cli/command.hpp"
#include "cli/parse.hpp"

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// True when `value` is an argument or the text after the first "=" of one.
bool FromArgs(const std::string& value, const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == value) return true;
    const auto eq = a.find('=');
    if (eq != std::string::npos && a.find(value, eq + 1) != std::string::npos) return true;
  }
  return false;
}

// The help screens and usage texts of the command go nowhere while fuzzing.
const bool kQuiet = [] {
  std::FILE* null = std::fopen("/dev/null", "w");
  if (null != nullptr) ::dup2(fileno(null), STDOUT_FILENO);
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = quillbook::fuzz::SplitAtNul(data, size);
  if (size == 0) args.clear();
  if (args.size() > 64) return -1;  // the parser is linear; long lists only slow the search down

  const quillbook::cli::Parsed parsed = quillbook::cli::Parse(args);
  if (parsed.error) {
    const std::string& e = *parsed.error;
    const bool known = StartsWith(e, "flag needs an argument: -") || StartsWith(e, "invalid value \"") ||
                       StartsWith(e, "flag provided but not defined: -");
    QB_CHECK(known);
    if (StartsWith(e, "flag provided but not defined: -")) {
      const std::string name = e.substr(std::string_view("flag provided but not defined: -").size());
      for (const char* defined : {"path", "out", "no-git", "help", "h"}) QB_CHECK(name != defined);
      QB_CHECK(name.find('=') == std::string::npos);
    }
    if (StartsWith(e, "invalid value \"")) QB_CHECK(e.ends_with(": parse error"));
  } else {
    QB_CHECK(parsed.settings.path == "content" || FromArgs(parsed.settings.path, args));
    QB_CHECK(parsed.settings.out == "./public" || FromArgs(parsed.settings.out, args));
  }

  const auto result = quillbook::cli::ReadCommand(args);
  const bool wants_run = !parsed.error && !parsed.help &&
                         (parsed.positional.empty() || (parsed.positional[0] != "help" && parsed.positional[0] != "h"));
  QB_CHECK(!result || result->generate.has_value() == wants_run);
  if (result && result->generate) {
    const quillbook::cli::Options& o = *result->generate;
    QB_CHECK(o.path == parsed.settings.path && o.out == parsed.settings.out && o.no_git == parsed.settings.no_git);
    QB_CHECK(result->status == 0);
  }
  if (parsed.error) QB_CHECK(!result && result.error().text() == *parsed.error);
  if (result) QB_CHECK(result->status == 0 || result->status == 3);
  return 0;
}
