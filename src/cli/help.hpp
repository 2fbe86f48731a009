// The help screens, built from the option table.
#pragma once

#include <string>

namespace quillbook::cli {

/// The help screen of the command: name, usage and one row per option.
std::string HelpScreen();

/// The screen of the help subcommand itself (generate help help).
std::string HelpCommandScreen();

}  // namespace quillbook::cli
