#pragma once
// The console's interrupt (Ctrl+C: SIGINT on POSIX, the console control handler on Windows) as a
// stop request, so that a command line run can end its files cleanly instead of being cut off.

#include <stop_token>

namespace vitrell::platform {

// The first call installs the handler. From then on the first interrupt stops the returned token
// instead of ending the program, and a second one ends it the system's way. On POSIX, SIGTERM and
// SIGHUP are interrupts too, and a write to a closed pipe (SIGPIPE) stops the token and fails
// instead of ending the program. Where no handler can
// be installed the token never stops and an interrupt ends the program as before.
[[nodiscard]] std::stop_token stop_on_console_interrupt();

}  // namespace vitrell::platform
