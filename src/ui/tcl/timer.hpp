#pragma once
// One-shot callbacks on the event loop of the interpreter's thread: after a delay (Tcl's "after")
// or when the loop is next idle. Destroying the object cancels a callback that has not run yet.
// A callback may replace or destroy its own object; a failure it throws goes to Tcl's report of
// errors in event handlers ("bgerror").

#include <chrono>
#include <functional>
#include <memory>

#include <tcl.h>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::tcl {

class Timer {
public:
    Timer();
    Timer(Interpreter& interp, std::chrono::milliseconds delay, std::function<void()> callback);
    ~Timer();
    Timer(Timer&&) noexcept;
    Timer& operator=(Timer&&) noexcept;

    bool pending() const;

private:
    struct State;
    static void fire(ClientData data);
    void cancel() noexcept;
    std::unique_ptr<State> state_;
};

class IdleCallback {
public:
    IdleCallback();
    IdleCallback(Interpreter& interp, std::function<void()> callback);
    ~IdleCallback();
    IdleCallback(IdleCallback&&) noexcept;
    IdleCallback& operator=(IdleCallback&&) noexcept;

    bool pending() const;

private:
    struct State;
    static void fire(ClientData data);
    void cancel() noexcept;
    std::unique_ptr<State> state_;
};

}  // namespace vitrell::tcl
