#include "platform/stop_scope.hpp"

#include <utility>

namespace vitrell {

namespace {

thread_local std::stop_token token_in_force;

}  // namespace

StopScope::StopScope(std::stop_token stop) : previous_(std::exchange(token_in_force, std::move(stop))) {}

StopScope::~StopScope() { token_in_force = std::move(previous_); }

std::stop_token current_stop_token() { return token_in_force; }

bool stop_requested() { return token_in_force.stop_requested(); }

void throw_if_stopped() {
    if (stop_requested()) throw OperationStopped();
}

}  // namespace vitrell
