#pragma once
// Running C++ from Tcl's event loop, where no caller waits to catch a failure.

#include <functional>

#include <tcl.h>

namespace vitrell::tcl {

// Runs `callback`; a failure it throws goes to Tcl's report of errors in event handlers
// ("bgerror") of `interp`. The callback must not be one the call may free: pass a copy or a
// moved-out one when it can destroy its owner.
void run_event_callback(Tcl_Interp* interp, const std::function<void()>& callback) noexcept;

}  // namespace vitrell::tcl
