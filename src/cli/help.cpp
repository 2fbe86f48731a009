/*
 * Builds both help screens as strings and prints nothing. Each screen writes its own heading and
 * usage, then takes its rows from the option table: NamesColumn forms the left part, and
 * OptionRows pads it and adds the help text and default.
 */
#include "cli/help.hpp"

#include <algorithm>
#include <vector>

#include "cli/option_table.hpp"
#include "util/quote.hpp"

namespace quillbook::cli {
namespace {

// "--path string", "--help, -h": every name with its dashes, " string" after the names of text options.
std::string NamesColumn(const OptionSpec& option) {
  std::string column;
  for (const std::string_view name : {option.name, option.alias}) {
    if (name.empty()) continue;
    if (!column.empty()) column += ", ";
    // The dash count follows the length of the name, not whether it is the alias.
    column += name.size() == 1 ? "-" : "--";
    column += name;
    if (option.kind == Kind::Text) column += " string";
  }
  return column;
}

// The option rows, names padded so that every help text starts in one column.
std::string OptionRows(bool with_help) {
  std::vector<const OptionSpec*> shown;
  for (const OptionSpec& option : OptionTable()) {
    if (with_help || option.slot != Slot::Help) shown.push_back(&option);
  }
  // The widest shown name sets the column: "--path string" has 13 characters, so with a gap of two
  // the names are padded to 15, and the help text starts after 18 with the indent.
  std::size_t width = 0;
  for (const OptionSpec* option : shown) width = std::max(width, NamesColumn(*option).size());
  width += 2;
  std::string rows;
  for (const OptionSpec* option : shown) {
    std::string names = NamesColumn(*option);
    names.resize(width, ' ');
    rows += "   " + names;
    rows += option->help;
    if (option->show_default) {
      rows += " (default: ";
      // Text defaults appear quoted, as in (default: "content"), while switches show a bare false.
      rows += option->kind == Kind::Text ? text::Quote(option->default_text) : std::string(option->default_text);
      rows += ')';
    }
    rows += '\n';
  }
  return rows;
}

}  // namespace

std::string HelpScreen() {
  std::string screen = "NAME:\n   ";
  screen += kCommandName;
  screen += " - ";
  screen += kCommandDescription;
  screen += "\n\nUSAGE:\n   ";
  screen += kCommandName;
  screen += " [global options]\n\nGLOBAL OPTIONS:\n";
  screen += OptionRows(true);
  return screen;
}

std::string HelpCommandScreen() {
  const std::string name = std::string(kCommandName) + " " + std::string(kHelpName);
  std::string screen = "NAME:\n   " + name + " - ";
  screen += kHelpDescription;
  screen += "\n\nUSAGE:\n   " + name + " ";
  screen += kHelpArgsUsage;
  screen += "\n\nGLOBAL OPTIONS:\n";
  // Omits the row of the help option itself, which HelpScreen includes.
  screen += OptionRows(false);
  return screen;
}

}  // namespace quillbook::cli
