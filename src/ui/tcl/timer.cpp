#include "ui/tcl/timer.hpp"

#include <exception>
#include <utility>

namespace vitrell::tcl {

namespace {

// Runs a callback that was moved out of its state, so the state may be freed while it runs.
void run_reporting_failure(Tcl_Interp* interp, const std::function<void()>& callback) {
    try {
        callback();
        return;
    } catch (const std::exception& error) {
        Tcl_SetObjResult(interp, TclObj(std::string_view(error.what())).get());
    } catch (...) {
        Tcl_SetObjResult(interp, TclObj("unexpected failure in a scheduled callback").get());
    }
    Tcl_BackgroundException(interp, TCL_ERROR);
}

}  // namespace

struct Timer::State {
    Tcl_Interp* interp;
    std::function<void()> callback;
    Tcl_TimerToken token = nullptr;
};

Timer::Timer(Interpreter& interp, std::chrono::milliseconds delay, std::function<void()> callback)
    : state_(new State{interp.raw(), std::move(callback)}) {
    interp.require_owner_thread();
    state_->token = Tcl_CreateTimerHandler(static_cast<int>(delay.count()), &Timer::fire, state_.get());
}

Timer::Timer() = default;

Timer::~Timer() { cancel(); }

Timer::Timer(Timer&& other) noexcept : state_(std::move(other.state_)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool Timer::pending() const { return state_ != nullptr && state_->token != nullptr; }

void Timer::cancel() noexcept {
    if (pending()) Tcl_DeleteTimerHandler(state_->token);
    state_.reset();
}

void Timer::fire(ClientData data) {
    auto* state = static_cast<State*>(data);
    state->token = nullptr;
    Tcl_Interp* interp = state->interp;
    std::function<void()> callback = std::move(state->callback);
    run_reporting_failure(interp, callback);
}

struct IdleCallback::State {
    Tcl_Interp* interp;
    std::function<void()> callback;
    bool scheduled = false;
};

IdleCallback::IdleCallback(Interpreter& interp, std::function<void()> callback)
    : state_(new State{interp.raw(), std::move(callback)}) {
    interp.require_owner_thread();
    Tcl_DoWhenIdle(&IdleCallback::fire, state_.get());
    state_->scheduled = true;
}

IdleCallback::IdleCallback() = default;

IdleCallback::~IdleCallback() { cancel(); }

IdleCallback::IdleCallback(IdleCallback&& other) noexcept : state_(std::move(other.state_)) {}

IdleCallback& IdleCallback::operator=(IdleCallback&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool IdleCallback::pending() const { return state_ != nullptr && state_->scheduled; }

void IdleCallback::cancel() noexcept {
    if (pending()) Tcl_CancelIdleCall(&IdleCallback::fire, state_.get());
    state_.reset();
}

void IdleCallback::fire(ClientData data) {
    auto* state = static_cast<State*>(data);
    state->scheduled = false;
    Tcl_Interp* interp = state->interp;
    std::function<void()> callback = std::move(state->callback);
    run_reporting_failure(interp, callback);
}

}  // namespace vitrell::tcl
