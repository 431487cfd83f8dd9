// What signals do to a run. A reader that stops reading the runner's
// standard output or error (head, grep -m1, a pager that was quit) makes the
// next write into it fail, and the run goes on to its usual end: battery RAM
// and every output it was asked for written, its status its own. A hangup
// (the terminal that started the runner closed) ends a run as SIGTERM does:
// the outputs finished, battery RAM saved, a measurement's record printed.
// SIGQUIT and the others keep their default meaning.
#pragma once

// Installs both; called before the run writes anything. SIGPIPE is caught
// by a handler that does nothing rather than ignored: a caught signal is
// back at its default in every program the runner starts (the file
// chooser), an ignored one would stay ignored there. A SIGHUP that was
// ignored when the runner started (nohup) stays ignored.
void run_signals_install();
