/*
 * Turns the arguments into either settings to run with or an already answered help request and its
 * status. ReadCommand settles parse errors first, then the help flag, then the help subcommand,
 * whose own arguments are parsed afresh. A failed Result carries the text for the caller's fatal
 * line.
 */
#include "cli/command.hpp"

#include <cstdio>

#include "cli/help.hpp"
#include "cli/option_table.hpp"
#include "cli/parse.hpp"

namespace quillbook::cli {
namespace {

// Flushing on each call keeps stderr and stdout text in order when both reach one terminal.
void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The first half of a usage error; the caller returns the error for the fatal line.
void ReportUsage(const std::string& error) { Print(stderr, "Incorrect Usage: " + error + "\n\n"); }

std::string NoTopicText(const std::string& topic) { return "No help topic for '" + topic + "'"; }

// The help subcommand, with the arguments after its name.
Result<int> RunHelpCommand(std::span<const std::string> args) {
  const Parsed parsed = Parse(args);
  if (parsed.error) {
    ReportUsage(*parsed.error);
    return Fail(*parsed.error);
  }
  if (parsed.positional.empty()) {
    Print(stdout, HelpScreen());
    return 0;
  }
  const std::string& topic = parsed.positional.front();
  if (IsHelpCommand(topic)) {
    Print(stdout, HelpCommandScreen());
    return 0;
  }
  Print(stderr, NoTopicText(topic) + "\n");
  // An unknown topic counts as a status, not a failure; the help flag with the same topic fails
  // instead.
  return 3;
}

}  // namespace

Result<Command> ReadCommand(std::span<const std::string> args) {
  const Parsed parsed = Parse(args);
  if (parsed.error) {
    ReportUsage(*parsed.error);
    Print(stdout, HelpScreen());
    return Fail(*parsed.error);
  }
  if (parsed.help) {
    if (parsed.positional.empty()) {
      Print(stdout, HelpScreen());
      return Command{};
    }
    const std::string& topic = parsed.positional.front();
    if (!IsHelpCommand(topic)) return Fail(NoTopicText(topic));
    Print(stdout, HelpCommandScreen());
    return Command{};
  }
  if (!parsed.positional.empty() && IsHelpCommand(parsed.positional.front())) {
    // The non-empty check makes subspan(1) valid; with no further arguments it is empty and the
    // general screen appears.
    auto status = RunHelpCommand(std::span(parsed.positional).subspan(1));
    if (!status) return Fail(std::move(status.error()));
    return Command{std::nullopt, *status};
  }
  return Command{parsed.settings, 0};
}

}  // namespace quillbook::cli
