// The help screens as users must see them, byte for byte.
#pragma once

#include <string>

namespace quillbook::testing {

// Option rows share one help column, set by the widest label: three spaces, the 13 characters of
// "--path string" and two spaces make 18, so a longer label would shift every row. Tests also
// expect this text on standard output after a top-level usage error.
inline const std::string kHelpScreen =
    "NAME:\n"
    "   generate - generate html from git folder\n"
    "\n"
    "USAGE:\n"
    "   generate [global options]\n"
    "\n"
    "GLOBAL OPTIONS:\n"
    "   --path string  Path to the content git repro (default: \"content\")\n"
    "   --out string   Path to the output folder (default: \"./public\")\n"
    "   --no-git       dont use git, just current state (default: false)\n"
    "   --help, -h     show help\n"
    "   --compact      write the menu and each history once, not into every page (default: false)\n";

// Unlike the main screen, this one has no "--help, -h" row. The other option rows are repeated
// here, so changing an option means editing both strings.
inline const std::string kHelpCommandScreen =
    "NAME:\n"
    "   generate help - Shows a list of commands or help for one command\n"
    "\n"
    "USAGE:\n"
    "   generate help [command]\n"
    "\n"
    "GLOBAL OPTIONS:\n"
    "   --path string  Path to the content git repro (default: \"content\")\n"
    "   --out string   Path to the output folder (default: \"./public\")\n"
    "   --no-git       dont use git, just current state (default: false)\n"
    "   --compact      write the menu and each history once, not into every page (default: false)\n";

}  // namespace quillbook::testing
