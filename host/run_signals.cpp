#include "host/run_signals.h"

#include <signal.h>

#include <cerrno>

namespace {

// Being caught is all that is asked: the write that raised it fails with
// EPIPE and the writer carries on.
void on_broken_pipe(int) {}

// SIGTERM is turned into a quit by the window system's layer once it runs
// (SDL's handler), and the frame loop, the paused loop and the menus all
// end the run on that quit; a hangup takes the same way by raising SIGTERM.
// Where no handler of SIGTERM is in place (before SDL starts, after it
// stops, or with SIGTERM ignored) there is no run to end with its outputs,
// and the hangup ends the process as it would have without this handler.
void on_hangup(int) {
  const int saved = errno;
  struct sigaction term {};
  const bool handled =
      sigaction(SIGTERM, nullptr, &term) == 0 &&
      ((term.sa_flags & SA_SIGINFO) || (term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN));
  if (handled) {
    raise(SIGTERM);
  } else {
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
  }
  errno = saved;
}

void catch_signal(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void run_signals_install() {
  catch_signal(SIGPIPE, on_broken_pipe);
  struct sigaction hup {};
  if (sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler == SIG_IGN &&
      !(hup.sa_flags & SA_SIGINFO))
    return;
  catch_signal(SIGHUP, on_hangup);
}
