#pragma once
// Wakes the interpreter's thread from any other thread: signal() puts an event on that thread's Tcl
// event queue and alerts its notifier, so the event loop, waiting for nothing else, runs the
// callback on the interpreter's thread at once. Nothing polls. Signals that come while the event
// waits on the queue share it: the callback runs once for them all, and must take in everything
// that has arrived. A signal while the callback runs queues the next event.
// The object lives and dies on the interpreter's thread. Once it is gone a signal does nothing, and
// an event still queued for it is taken off the queue, so no callback runs after its owner.

#include <functional>
#include <memory>

#include <tcl.h>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::tcl {

class ThreadWakeup {
public:
    ThreadWakeup(Interpreter& interp, std::function<void()> on_wake);
    ~ThreadWakeup();
    ThreadWakeup(const ThreadWakeup&) = delete;
    ThreadWakeup& operator=(const ThreadWakeup&) = delete;

    // From any thread.
    void signal() const;
    // A plain callable that signals, for code that knows nothing of Tcl. It may be called from any
    // thread and may outlive this object, after which it does nothing.
    [[nodiscard]] std::function<void()> signaller() const;

private:
    struct Shared;
    struct WakeEvent;
    static int run(Tcl_Event* event, int flags);
    static int is_for(Tcl_Event* event, ClientData shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace vitrell::tcl
