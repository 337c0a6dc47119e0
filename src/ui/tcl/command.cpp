/*
 * Lets Tcl call C++ callbacks through a heap State that the Command and Tcl both point at. The
 * constructor gives the State to Tcl as client data, and invoke reads the callback from it.
 * Whichever side deletes the command, Tcl then runs forget, which frees the State and clears the
 * owner's pointer to it.
 */
#include "ui/tcl/command.hpp"

#include <exception>
#include <utility>

namespace vitrell::tcl {

struct Command::State {
    CommandCallback callback;
    // The Command whose state_ forget clears. Both moves must update it, or forget would write to
    // the object moved from.
    Command* owner;
    Tcl_Command token = nullptr;
};

Command::Command(Interpreter& interp, std::string_view stem, CommandCallback callback)
    : interp_(&interp), name_(interp.unique_name(stem)), state_(new State{std::move(callback), this}) {
    interp.require_owner_thread();
    state_->token = Tcl_CreateObjCommand(interp.raw(), name_.c_str(), &Command::invoke, state_,
                                         &Command::forget);
}

Command::Command(Interpreter& interp, std::string_view stem, std::function<void()> action)
    : Command(interp, stem, CommandCallback([action = std::move(action)](const std::vector<std::string>&) {
          action();
          return std::string();
      })) {}

Command::~Command() { release(); }

Command::Command(Command&& other) noexcept
    : interp_(other.interp_), name_(std::move(other.name_)), state_(std::exchange(other.state_, nullptr)) {
    if (state_ != nullptr) state_->owner = this;
}

Command& Command::operator=(Command&& other) noexcept {
    if (this != &other) {
        // Deletes the command held so far, while interp_ and state_ still belong to it.
        release();
        interp_ = other.interp_;
        name_ = std::move(other.name_);
        state_ = std::exchange(other.state_, nullptr);
        if (state_ != nullptr) state_->owner = this;
    }
    return *this;
}

void Command::release() noexcept {
    // Null after a move or once Tcl deleted the command, so there is nothing left to delete.
    if (state_ == nullptr) return;
    // The delete proc frees the state and clears state_.
    Tcl_DeleteCommandFromToken(interp_->raw(), state_->token);
}

int Command::invoke(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // A copy, so that a callback that deletes its own command still runs to its end.
    CommandCallback callback = static_cast<State*>(data)->callback;
    try {
        std::vector<std::string> args;
        // objc counts the command's own name: a call of three words has objc 3 and passes two
        // arguments.
        args.reserve(static_cast<size_t>(objc > 0 ? objc - 1 : 0));
        for (int i = 1; i < objc; ++i) args.push_back(TclObj::borrow(objv[i]).text());
        Tcl_SetObjResult(interp, TclObj(callback(args)).get());
        return TCL_OK;
    } catch (const std::exception& error) {
        Tcl_SetObjResult(interp, TclObj(std::string_view(error.what())).get());
    } catch (...) {
        Tcl_SetObjResult(interp, TclObj("unexpected failure in a program command").get());
    }
    return TCL_ERROR;
}

void Command::forget(ClientData data) {
    auto* state = static_cast<State*>(data);
    if (state->owner != nullptr) state->owner->state_ = nullptr;
    delete state;
}

}  // namespace vitrell::tcl
