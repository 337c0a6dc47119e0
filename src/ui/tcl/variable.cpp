/*
 * Keeps a Tcl global variable that C++ reads and writes, and runs a C++ callback when the variable
 * is written. A write, whether by set or by Tcl itself, calls WriteTrace::fire before it
 * completes. A message returned from there makes the write fail, and set then throws it as a
 * TclError.
 */
#include "ui/tcl/variable.hpp"

#include <exception>

#include "ui/tcl/tcl_error.hpp"

namespace vitrell::tcl {

namespace {
constexpr int kGlobal = TCL_GLOBAL_ONLY;
// Adding and removing a trace share these flags, since Tcl removes only a trace whose flags,
// function and client data all match.
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES;
}  // namespace

Variable::Variable(Interpreter& interp, std::string_view stem, const TclObj& initial)
    : interp_(interp), name_(interp.unique_name(stem)) {
    set(initial);
}

// Asks for no error message, so a variable that is already gone is passed over silently.
Variable::~Variable() { Tcl_UnsetVar2(interp_.raw(), name_.c_str(), nullptr, kGlobal); }

std::string Variable::get() const {
    interp_.require_owner_thread();
    Tcl_Obj* value =
        Tcl_GetVar2Ex(interp_.raw(), name_.c_str(), nullptr, kGlobal | TCL_LEAVE_ERR_MSG);
    if (value == nullptr) throw TclError(interp_.result_text());
    return TclObj::borrow(value).text();
}

void Variable::set(const TclObj& value) {
    interp_.require_owner_thread();
    if (Tcl_SetVar2Ex(interp_.raw(), name_.c_str(), nullptr, value.get(),
                      kGlobal | TCL_LEAVE_ERR_MSG) == nullptr) {
        // If a trace caused the failure, the variable already holds the new value; the throw does
        // not restore the old one.
        throw TclError(interp_.result_text());
    }
}

struct WriteTrace::State {
    std::function<void()> on_write;
    std::string error;  // kept alive here: Tcl reads the returned message after fire returns
};

WriteTrace::WriteTrace(Interpreter& interp, const Variable& variable, std::function<void()> on_write)
    : interp_(interp), variable_name_(variable.name()), state_(new State{std::move(on_write), {}}) {
    interp.require_owner_thread();
    if (Tcl_TraceVar2(interp.raw(), variable_name_.c_str(), nullptr, kTraceFlags, &WriteTrace::fire,
                      state_.get()) != TCL_OK) {
        throw TclError(interp.result_text());
    }
}

WriteTrace::~WriteTrace() {
    Tcl_UntraceVar2(interp_.raw(), variable_name_.c_str(), nullptr, kTraceFlags, &WriteTrace::fire,
                    state_.get());
}

char* WriteTrace::fire(ClientData data, Tcl_Interp*, const char*, const char*, int) {
    auto* state = static_cast<State*>(data);
    try {
        state->on_write();
        // Null tells Tcl that the write succeeded.
        return nullptr;
    } catch (const std::exception& error) {
        state->error = error.what();
    } catch (...) {
        state->error = "unexpected failure in a variable trace";
    }
    return state->error.data();
}

}  // namespace vitrell::tcl
