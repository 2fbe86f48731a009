/*
 * Keeps the options in one constant array; Parse takes its starting values from the rows and looks
 * up each option name here.
 */
#include "cli/option_table.hpp"

#include <array>

namespace quillbook::cli {
namespace {

// A new Slot also needs a branch in SetText or SetBool, which otherwise drop the value silently.
constexpr std::array<OptionSpec, 5> kOptions{{
    {"path", "", Kind::Text, Slot::Path, "content", "Path to the content git repro", true},
    {"out", "", Kind::Text, Slot::Out, "./public", "Path to the output folder", true},
    {"no-git", "", Kind::Boolean, Slot::NoGit, "false", "dont use git, just current state", true},
    {"help", "h", Kind::Boolean, Slot::Help, "false", "show help", false},
    {"compact", "", Kind::Boolean, Slot::Compact, "false", "write the menu and each history once, not into every page",
     true},
}};

}  // namespace

std::span<const OptionSpec> OptionTable() { return kOptions; }

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    // Without the empty check, "--=x", whose name is empty, would match "path", the first row
    // lacking an alias.
    if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
  }
  return nullptr;
}

}  // namespace quillbook::cli
