// Entry point: safe standard descriptors, the logger, then the command line and
// one generation run. Whatever ends the run early ends it with the fatal line.
#include <csignal>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command.hpp"
#include "log/logger.hpp"
#include "run/action.hpp"
#include "util/error.hpp"
#include "util/std_streams.hpp"

namespace {

constexpr std::string_view kFatalMessage = "Error wile generate Page";

// The error text of an exception that reached the top.
quillbook::Error ExceptionError(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return quillbook::Error("out of memory");
  } catch (const std::system_error& e) {
    return quillbook::Error(e.code().category() == std::generic_category() ||
                                    e.code().category() == std::system_category()
                                ? quillbook::ErrnoText(e.code().value())
                                : e.what());
  } catch (const std::exception& e) {
    return quillbook::Error(e.what());
  } catch (...) {
  }
  return quillbook::Error("unknown failure");
}

// An exception that leaves a thread of its own, or one thrown while another
// unwinds, ends the process here instead of in an abort without a word.
[[noreturn]] void OnTerminate() { quillbook::log::Fatal(kFatalMessage, ExceptionError(std::current_exception())); }

int Main(int argc, char** argv) {
  namespace log = quillbook::log;
  log::Info("Hello world", {{"foo", "bar"}});
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const auto command = quillbook::cli::ReadCommand(args);
  if (!command) log::Fatal(kFatalMessage, command.error());
  if (!command->generate) return command->status;
  const quillbook::cli::Options& options = *command->generate;
  const auto status = quillbook::run::action({options.path, options.out, options.no_git, options.compact});
  if (!status) log::Fatal(kFatalMessage, status.error());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard descriptor would be taken
  // by the next file opened, and log lines would land in it.
  quillbook::streams::OpenClosedStandardDescriptors();
  // A reader of standard output that goes away ends the page lines, not the run.
  std::signal(SIGPIPE, SIG_IGN);
  quillbook::log::Init();
  std::set_terminate(OnTerminate);
  try {
    return Main(argc, argv);
  } catch (...) {
    quillbook::log::Fatal(kFatalMessage, ExceptionError(std::current_exception()));
  }
}
