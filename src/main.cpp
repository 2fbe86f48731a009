// Entry point: logger first, then the command line, then one generation run.
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "log/logger.hpp"
#include "run/action.hpp"

int main(int argc, char** argv) {
  namespace log = quillbook::log;
  log::Init();
  log::Info("Hello world", {{"foo", "bar"}});
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const auto status = quillbook::cli::RunCommand(args, quillbook::run::action);
  if (!status) log::Fatal("Error wile generate Page", status.error());
  return *status;
}
