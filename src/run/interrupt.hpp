// Interruption by SIGINT, SIGTERM or SIGHUP while the run writes: the entry
// being written is finished (renamed into place or removed), then the run
// stops with an error, so that no temporary file is left and every entry is
// whole. A second signal ends the process at once.
#pragma once

#include <string>

namespace quillbook::run {

/// While alive, the three signals ask the run to stop instead of ending it;
/// the earlier dispositions come back afterwards.
class StopOnSignal {
 public:
  StopOnSignal();
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;
};

/// True once one of the signals arrived while a StopOnSignal was alive.
bool StopRequested();

/// The error text of a stopped run: "interrupted by SIGTERM".
std::string InterruptedText();

}  // namespace quillbook::run
