#pragma once
// Helpers for tests that run on a real Tk (under Xvfb): a fresh interpreter and event pumping.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <tcl.h>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::testing {

inline std::unique_ptr<tcl::Interpreter> make_tk_interpreter() {
    return tcl::Interpreter::create_with_tk();
}

// Runs the event loop until `done` holds; gives up after `limit` so a broken test fails instead
// of hanging. Returns whether `done` became true.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return true;
}

}  // namespace vitrell::testing
