// The system runs a console control handler on a thread of its own, where the stop may be
// requested directly.

#include "platform/system/console_interrupt.hpp"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace vitrell::platform {

namespace {

std::stop_source& interrupt_stop() {
    static std::stop_source stop;
    return stop;
}

std::atomic<bool> interrupted{false};

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // A second interrupt goes on to the system's handler, which ends the program.
    if (interrupted.exchange(true)) return FALSE;
    interrupt_stop().request_stop();
    return TRUE;
}

}  // namespace

std::stop_token stop_on_console_interrupt() {
    static std::once_flag installed;
    std::call_once(installed, [] { SetConsoleCtrlHandler(on_console_event, TRUE); });
    return interrupt_stop().get_token();
}

}  // namespace vitrell::platform
