#pragma once
// A global Tcl variable that widgets are bound to by name (-textvariable, -variable). Reading and
// writing goes through Tcl, so a write updates every bound widget and runs the variable's traces.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <tcl.h>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::tcl {

class Variable {
public:
    // Creates the variable under a fresh name made from `stem`, holding `initial`.
    Variable(Interpreter& interp, std::string_view stem, const TclObj& initial);
    ~Variable();  // unsets it
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    const std::string& name() const { return name_; }

    // The value as text; throws TclError when the variable no longer exists.
    std::string get() const;
    void set(const TclObj& value);

private:
    Interpreter& interp_;
    std::string name_;
};

// Calls `on_write` after every write of a variable, for as long as this object lives.
class WriteTrace {
public:
    WriteTrace(Interpreter& interp, const Variable& variable, std::function<void()> on_write);
    ~WriteTrace();
    WriteTrace(const WriteTrace&) = delete;
    WriteTrace& operator=(const WriteTrace&) = delete;

private:
    struct State;
    static char* fire(ClientData data, Tcl_Interp* interp, const char* name1, const char* name2,
                      int flags);

    Interpreter& interp_;
    std::string variable_name_;
    std::unique_ptr<State> state_;
};

}  // namespace vitrell::tcl
