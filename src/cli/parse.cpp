#include "cli/parse.hpp"

#include <string_view>

#include "cli/option_table.hpp"
#include "util/quote.hpp"
#include "util/text.hpp"

namespace quillbook::cli {
namespace {

// A byte read as a Latin-1 character is a letter: A-Z, a-z, ª, µ, º, À-Ö, Ø-ö, ø-ÿ.
bool IsLatin1Letter(char c) {
  const auto b = static_cast<unsigned char>(c);
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return true;
  if (b == 0xAA || b == 0xB5 || b == 0xBA) return true;
  return b >= 0xC0 && b != 0xD7 && b != 0xF7;
}

// The values a boolean option accepts; empty: the text is none of them.
std::optional<bool> ParseBool(std::string_view text) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == f) return false;
  }
  return std::nullopt;
}

void SetText(Parsed& parsed, Slot slot, std::string value) {
  if (slot == Slot::Path) parsed.settings.path = std::move(value);
  if (slot == Slot::Out) parsed.settings.out = std::move(value);
}

void SetBool(Parsed& parsed, Slot slot, bool value) {
  if (slot == Slot::NoGit) parsed.settings.no_git = value;
  if (slot == Slot::Help) parsed.help = value;
  if (slot == Slot::Compact) parsed.settings.compact = value;
}

// The result before any argument: every option at its default.
Parsed Defaults() {
  Parsed parsed;
  for (const OptionSpec& option : OptionTable()) {
    if (option.kind == Kind::Text) {
      SetText(parsed, option.slot, std::string(option.default_text));
    } else {
      SetBool(parsed, option.slot, option.default_text == "true");
    }
  }
  return parsed;
}

// Appends the arguments from `from` on, unchanged, as positional arguments.
void KeepRest(Parsed& parsed, std::span<const std::string> args, std::size_t from) {
  for (std::size_t i = from; i < args.size(); ++i) parsed.positional.push_back(args[i]);
}

}  // namespace

Parsed Parse(std::span<const std::string> args) {
  Parsed parsed = Defaults();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = text::TrimSpace(args[i]);
    if (arg.empty()) break;  // an empty argument ends parsing; the rest is ignored
    if (arg == "--") {
      KeepRest(parsed, args, i + 1);
      break;
    }
    if (arg == "-") {
      parsed.positional.emplace_back(arg);
      break;
    }
    if (arg[0] != '-') {
      parsed.positional.emplace_back(arg);
      if (IsHelpCommand(arg)) {  // the rest belongs to the help subcommand
        KeepRest(parsed, args, i + 1);
        break;
      }
      continue;
    }
    const bool two_dashes = arg[1] == '-';
    if (!two_dashes && !IsLatin1Letter(arg[1])) {  // -1, -. and the like: positional from here on
      parsed.positional.emplace_back(arg);
      KeepRest(parsed, args, i + 1);
      break;
    }
    const std::string_view body = arg.substr(two_dashes ? 2 : 1);
    const std::size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    const std::string_view inline_value = eq == std::string_view::npos ? std::string_view() : body.substr(eq + 1);
    const OptionSpec* option = FindOption(name);
    if (option == nullptr) {
      parsed.error = "flag provided but not defined: -" + std::string(name);
      return parsed;
    }
    if (option->kind == Kind::Text) {
      if (!inline_value.empty()) {
        SetText(parsed, option->slot, std::string(inline_value));
      } else if (i + 1 < args.size()) {
        SetText(parsed, option->slot, args[++i]);
      } else {
        parsed.error = "flag needs an argument: " + std::string(arg);
        return parsed;
      }
      continue;
    }
    bool value = true;
    if (!inline_value.empty()) {
      const auto parsed_value = ParseBool(inline_value);
      if (!parsed_value) {
        parsed.error =
            "invalid value " + text::Quote(inline_value) + " for flag -" + std::string(name) + ": parse error";
        return parsed;
      }
      value = *parsed_value;
    }
    SetBool(parsed, option->slot, value);
  }
  return parsed;
}

}  // namespace quillbook::cli
