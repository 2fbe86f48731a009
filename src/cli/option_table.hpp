// The command `generate`: its names, descriptions and option table. The table
// drives both the argument parser and the help screens.
#pragma once

#include <span>
#include <string_view>

namespace quillbook::cli {

inline constexpr std::string_view kCommandName = "generate";
inline constexpr std::string_view kCommandDescription = "generate html from git folder";
inline constexpr std::string_view kHelpName = "help";
inline constexpr std::string_view kHelpAlias = "h";
inline constexpr std::string_view kHelpDescription = "Shows a list of commands or help for one command";
inline constexpr std::string_view kHelpArgsUsage = "[command]";

/// Whether an option takes a text value or is a switch.
enum class Kind { Text, Boolean };

/// The field of the parse result that an option sets.
enum class Slot { Path, Out, NoGit, Help, Compact };

/// One option of the command.
struct OptionSpec {
  std::string_view name;
  std::string_view alias;  ///< empty: no alias
  Kind kind;
  Slot slot;
  std::string_view default_text;  ///< the default as the help screen shows it (unquoted)
  std::string_view help;
  bool show_default;  ///< false: the help row has no "(default: ...)"
};

/// The options in help-screen order.
std::span<const OptionSpec> OptionTable();

/// The option called `name` (its name or alias, compared byte for byte); nullptr if none.
const OptionSpec* FindOption(std::string_view name);

/// True for the names of the help subcommand, "help" and "h".
inline bool IsHelpCommand(std::string_view arg) { return arg == kHelpName || arg == kHelpAlias; }

}  // namespace quillbook::cli
