// The three standard descriptors as the program found them. One that was
// closed at start is held on /dev/null, so that nothing the run opens later
// (a log, a socket, a save) takes its number and receives what is printed
// or read there; and it is remembered, because what is printed into it
// reaches no one although every write succeeds.
#pragma once
#include <cstddef>

// Holds each of descriptors 0, 1 and 2 that is closed on /dev/null and
// remembers which were. Called first in main, before anything is opened.
// Where /dev/null cannot be opened the descriptor stays closed (and is still
// remembered as closed).
void std_fds_hold();
// True when descriptor fd (0, 1 or 2) was closed as the program started;
// false for any other number and before std_fds_hold ran.
bool std_fd_was_closed(int fd);
// Flushes stdout and tells whether all that was printed into it reached
// the standard output the program was started with: false, with the
// reason in why (cap bytes), when descriptor 1 was closed at start or a
// write into it failed (a full device, a closed pipe, an error at the
// flush). The stream's error indicator is left as it is.
bool stdout_printed_whole(char* why, std::size_t cap);
