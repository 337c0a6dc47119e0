#include "platform/stop_scope.hpp"

#include <utility>

namespace vitrell {

namespace {

// A plain pointer to the innermost scope's token: a thread-local object with a destructor is
// destroyed after its storage is freed by MinGW's thread-local support when a thread ends.
thread_local const std::stop_token* token_in_force = nullptr;

}  // namespace

StopScope::StopScope(std::stop_token stop) : token_(std::move(stop)), previous_(std::exchange(token_in_force, &token_)) {}

StopScope::~StopScope() { token_in_force = previous_; }

std::stop_token current_stop_token() { return token_in_force != nullptr ? *token_in_force : std::stop_token(); }

bool stop_requested() { return token_in_force != nullptr && token_in_force->stop_requested(); }

void throw_if_stopped() {
    if (stop_requested()) throw OperationStopped();
}

}  // namespace vitrell
