// The process's standard descriptors: made safe at start-up, and the page
// lines written to standard output.
#pragma once

#include <string_view>

namespace quillbook::streams {

/// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (or, where
/// that cannot be opened, on a pipe with no other end), so that no file the
/// program opens later can become standard input, output or error. Call first
/// thing in main, before anything opens a file.
void OpenClosedStandardDescriptors();

/// Writes one page line to standard output: `line` and a line feed. Once
/// standard output has failed (its reader went away), this and every later
/// line are dropped. Called by one thread at a time.
void WritePageLine(std::string_view line);

}  // namespace quillbook::streams
