#pragma once
// One-shot callbacks on the event loop of the interpreter's thread: after a delay (Tcl's "after")
// or when the loop is next idle. Destroying the object cancels a callback that has not run yet.
// A callback may replace or destroy its own object; a failure it throws goes to Tcl's report of
// errors in event handlers ("bgerror").

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <tcl.h>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::tcl {

// What the two kinds share: the callback's lifetime, cancelling and running it.
class ScheduledCallback {
public:
    ScheduledCallback();
    ~ScheduledCallback();
    ScheduledCallback(ScheduledCallback&&) noexcept;
    ScheduledCallback& operator=(ScheduledCallback&&) noexcept;

    bool pending() const;

protected:
    // With a delay a timer handler, without one an idle call.
    ScheduledCallback(Interpreter& interp, std::function<void()> callback,
                      std::optional<std::chrono::milliseconds> delay);

private:
    struct State;
    static void fire(ClientData data);
    void cancel() noexcept;
    std::unique_ptr<State> state_;
};

class Timer : public ScheduledCallback {
public:
    Timer() = default;
    Timer(Interpreter& interp, std::chrono::milliseconds delay, std::function<void()> callback)
        : ScheduledCallback(interp, std::move(callback), delay) {}
};

class IdleCallback : public ScheduledCallback {
public:
    IdleCallback() = default;
    IdleCallback(Interpreter& interp, std::function<void()> callback)
        : ScheduledCallback(interp, std::move(callback), std::nullopt) {}
};

}  // namespace vitrell::tcl
