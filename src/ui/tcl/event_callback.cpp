/*
 * Runs a callback for the event loop and turns whatever it throws into a background error of the
 * interpreter.
 */
#include "ui/tcl/event_callback.hpp"

#include <exception>
#include <string_view>

#include "ui/tcl/tcl_obj.hpp"

namespace vitrell::tcl {

void run_event_callback(Tcl_Interp* interp, const std::function<void()>& callback) noexcept {
    try {
        callback();
        return;
    } catch (const std::exception& error) {
        Tcl_SetObjResult(interp, TclObj(std::string_view(error.what())).get());
    } catch (...) {
        Tcl_SetObjResult(interp, TclObj("unexpected failure in an event callback").get());
    }
    // Takes its message from the result set above, so it has to come after it.
    Tcl_BackgroundException(interp, TCL_ERROR);
}

}  // namespace vitrell::tcl
