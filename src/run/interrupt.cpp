#include "run/interrupt.hpp"

#include <signal.h>
#include <string.h>

#include <atomic>

namespace quillbook::run {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};  // the first signal that asked to stop; 0: none
struct sigaction g_old[3];     // the dispositions before

extern "C" void OnSignal(int sig) {
  if (g_signal.exchange(sig) != 0) {
    ::signal(sig, SIG_DFL);  // asked twice: end now
    ::raise(sig);
  }
}

}  // namespace

StopOnSignal::StopOnSignal() {
  g_signal.store(0);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    ::sigaction(kSignals[i], nullptr, &g_old[i]);
    if (g_old[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &sa, nullptr);  // an ignored one stays ignored
  }
}

StopOnSignal::~StopOnSignal() {
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &g_old[i], nullptr);
}

bool StopRequested() { return g_signal.load() != 0; }

std::string InterruptedText() {
  const int sig = g_signal.load();
  const char* abbrev = sig != 0 ? ::sigabbrev_np(sig) : nullptr;
  return std::string("interrupted by SIG") + (abbrev ? abbrev : "?");
}

}  // namespace quillbook::run
