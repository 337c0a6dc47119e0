#include "ui/tcl/thread_wakeup.hpp"

#include <mutex>
#include <utility>

#include "ui/tcl/event_callback.hpp"

namespace vitrell::tcl {

// What the owner, its signallers and its queued event share. The event holds a plain pointer: the
// owner takes its event off the queue before it lets go of this.
struct ThreadWakeup::Shared : std::enable_shared_from_this<Shared> {
    Shared(Tcl_Interp* raw, std::function<void()> callback)
        : interp(raw), thread(Tcl_GetCurrentThread()), on_wake(std::move(callback)) {}

    void signal();

    Tcl_Interp* const interp;
    const Tcl_ThreadId thread;
    const std::function<void()> on_wake;  // run on `thread` only
    std::mutex mutex;
    bool alive = true;    // the owner exists
    bool queued = false;  // an event waits on the queue
};

// Tcl's event record with ours behind it; Tcl allocates and frees it as a whole.
struct ThreadWakeup::WakeEvent {
    Tcl_Event header;  // first, so that Tcl's pointer is ours
    Shared* shared;
};

void ThreadWakeup::Shared::signal() {
    // Queued under the lock, so the owner's end either comes first and no event is queued, or
    // comes after and finds the event on the queue.
    const std::lock_guard lock(mutex);
    if (!alive || queued) return;
    auto* event = static_cast<WakeEvent*>(ckalloc(sizeof(WakeEvent)));
    event->header.proc = &ThreadWakeup::run;
    event->header.nextPtr = nullptr;
    event->shared = this;
    Tcl_ThreadQueueEvent(thread, &event->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(thread);
    queued = true;
}

ThreadWakeup::ThreadWakeup(Interpreter& interp, std::function<void()> on_wake) {
    interp.require_owner_thread();
    shared_ = std::make_shared<Shared>(interp.raw(), std::move(on_wake));
}

ThreadWakeup::~ThreadWakeup() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->alive = false;
    }
    // The queue is this thread's; an event that is running right now is not on it.
    Tcl_DeleteEvents(&ThreadWakeup::is_for, shared_.get());
}

void ThreadWakeup::signal() const { shared_->signal(); }

std::function<void()> ThreadWakeup::signaller() const {
    return [shared = shared_] { shared->signal(); };
}

int ThreadWakeup::is_for(Tcl_Event* event, ClientData shared) {
    return event->proc == &ThreadWakeup::run && reinterpret_cast<WakeEvent*>(event)->shared == shared;
}

int ThreadWakeup::run(Tcl_Event* event, int flags) {
    // Work handed over from another thread comes in as a file's data would: a pass of the loop that
    // takes only idle calls or window events ("update idletasks") leaves it waiting.
    if ((flags & TCL_FILE_EVENTS) == 0) return 0;
    Shared* shared = reinterpret_cast<WakeEvent*>(event)->shared;
    {
        // Cleared first: what arrives while the callback runs queues the next event.
        const std::lock_guard lock(shared->mutex);
        shared->queued = false;
    }
    // The owner still exists (its end takes a queued event off the queue), but the callback may end
    // it; this keeps the callback itself alive until it returns.
    const std::shared_ptr<Shared> keep = shared->shared_from_this();
    run_event_callback(keep->interp, keep->on_wake);
    return 1;
}

}  // namespace vitrell::tcl
