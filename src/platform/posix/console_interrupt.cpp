// A signal handler may do next to nothing: it writes a byte to a pipe, and a thread of its own
// reads it and requests the stop (which runs the stop's callbacks, taking their locks).
// SIGTERM and SIGHUP count as the interrupt, and so does SIGPIPE: output to a reader that has gone
// stops the run instead of killing it midway through a file.

#include "platform/system/console_interrupt.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace vitrell::platform {

namespace {

int interrupt_pipe_write = -1;

extern "C" void on_interrupt(int) {
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interrupt_pipe_write, &byte, 1);
    errno = saved_errno;
}

// Without a pipe or a thread nothing is installed, and Ctrl+C ends the program as before.
void install_handler(const std::stop_source& stop) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    // Programs it starts inherit neither end.
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    // Signals after the first are never read: once the pipe is full they must not block.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    try {
        std::thread([read_end = ends[0], stop]() mutable {
            char byte = 0;
            while (::read(read_end, &byte, 1) < 0 && errno == EINTR) {
            }
            stop.request_stop();
        }).detach();
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    interrupt_pipe_write = ends[1];
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // Reset after the first: a second Ctrl+C (or kill) ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    // A closed terminal and a polite kill stop the run like Ctrl+C.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
    // A reader that went away (`| head -1`) stops the run too; every later write to it fails
    // instead of ending the program, so this one is never reset.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

std::stop_token stop_on_console_interrupt() {
    static const std::stop_source stop = [] {
        std::stop_source source;
        install_handler(source);
        return source;
    }();
    return stop.get_token();
}

}  // namespace vitrell::platform
