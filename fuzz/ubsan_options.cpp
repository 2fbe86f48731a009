// Linked into every fuzz target: undefined behaviour found by UBSan ends the
// run like a crash, so that libFuzzer saves the input, whatever UBSAN_OPTIONS holds.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
