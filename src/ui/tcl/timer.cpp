/*
 * Registers a heap State with Tcl as the client data of a timer handler or an idle call. The State
 * keeps its address when a ScheduledCallback is moved, so a move needs no new registration.
 * Cancelling hands Tcl the token or the same pointer again, and fire takes all it needs out of the
 * State before it runs the callback.
 */
#include "ui/tcl/timer.hpp"

#include <utility>

#include "ui/tcl/event_callback.hpp"

namespace vitrell::tcl {

struct ScheduledCallback::State {
    Tcl_Interp* interp;
    std::function<void()> callback;
    Tcl_TimerToken timer = nullptr;  // set while a timer handler is pending
    bool idle = false;               // set while an idle call is pending
};

ScheduledCallback::ScheduledCallback(Interpreter& interp, std::function<void()> callback,
                                     std::optional<std::chrono::milliseconds> delay)
    : state_(new State{interp.raw(), std::move(callback)}) {
    interp.require_owner_thread();
    if (delay) {
        state_->timer = Tcl_CreateTimerHandler(static_cast<int>(delay->count()), &ScheduledCallback::fire,
                                               state_.get());
    } else {
        Tcl_DoWhenIdle(&ScheduledCallback::fire, state_.get());
        state_->idle = true;
    }
}

ScheduledCallback::ScheduledCallback() = default;

ScheduledCallback::~ScheduledCallback() { cancel(); }

ScheduledCallback::ScheduledCallback(ScheduledCallback&& other) noexcept : state_(std::move(other.state_)) {}

ScheduledCallback& ScheduledCallback::operator=(ScheduledCallback&& other) noexcept {
    if (this != &other) {
        // The old callback must be withdrawn from Tcl before its State is replaced and freed.
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool ScheduledCallback::pending() const { return state_ != nullptr && (state_->timer != nullptr || state_->idle); }

void ScheduledCallback::cancel() noexcept {
    // Tcl has to drop its pointer before the reset below frees the State, or a later event would
    // use freed memory.
    if (state_ != nullptr && state_->timer != nullptr) Tcl_DeleteTimerHandler(state_->timer);
    if (state_ != nullptr && state_->idle) Tcl_CancelIdleCall(&ScheduledCallback::fire, state_.get());
    state_.reset();
}

void ScheduledCallback::fire(ClientData data) {
    auto* state = static_cast<State*>(data);
    // Cleared before the callback runs: pending() is then false inside it, and a callback that
    // destroys its object has nothing to cancel.
    state->timer = nullptr;
    state->idle = false;
    Tcl_Interp* interp = state->interp;
    // Moved to the stack because the callback may destroy the State while it runs; `state` is not
    // touched after this.
    std::function<void()> callback = std::move(state->callback);
    run_event_callback(interp, callback);
}

}  // namespace vitrell::tcl
