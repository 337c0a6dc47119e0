#pragma once
// A stop request that reaches into long work. Whoever starts the work puts its stop token in force
// on the thread for as long as the work runs (StopScope); the work's long loops call
// throw_if_stopped() every so often (a row, a band, a few thousand pixels: the check is one atomic
// read), and run_tasks_in_parallel hands the caller's token on to the threads that help it.
// The token is not passed down as an argument: every codec callback, matte pass and encoder band
// would carry it only to make this one check.

#include <cstdint>
#include <stdexcept>
#include <stop_token>

namespace vitrell {

// Work given up at its caller's request. It leaves no result and writes nothing under a final name;
// callers report it as not finished rather than as a failure.
class OperationStopped : public std::runtime_error {
public:
    OperationStopped() : std::runtime_error("已停止") {}
};

// Puts `stop` in force on this thread while it lives, then the token that was in force before.
class StopScope {
public:
    explicit StopScope(std::stop_token stop);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    std::stop_token token_;
    const std::stop_token* previous_;
};

// The token in force on this thread: outside every scope, one that is never stopped.
[[nodiscard]] std::stop_token current_stop_token();

[[nodiscard]] bool stop_requested();

// Throws OperationStopped once a stop has been requested.
void throw_if_stopped();

// For loops whose single steps are too small to check each: checks on the first tick and then on
// every `interval`-th.
class StopCheckEvery {
public:
    explicit StopCheckEvery(uint32_t interval) : interval_(interval) {}

    void tick() {
        if (ticks_left_ > 0) {
            --ticks_left_;
            return;
        }
        ticks_left_ = interval_ - 1;
        throw_if_stopped();
    }

private:
    uint32_t interval_;
    uint32_t ticks_left_ = 0;
};

}  // namespace vitrell
