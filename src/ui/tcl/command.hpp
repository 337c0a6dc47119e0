#pragma once
// A Tcl command that calls back into C++. The callback lives on the heap as the command's client
// data and is freed by Tcl's delete proc, whoever deletes the command; destroying the Command
// deletes the Tcl command. No C++ exception crosses into Tcl: it becomes a Tcl error.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tcl.h>

#include "ui/tcl/interpreter.hpp"

namespace vitrell::tcl {

// Receives the command's arguments (the words after its name) and returns its result text.
using CommandCallback = std::function<std::string(const std::vector<std::string>& args)>;

class Command {
public:
    // Registers a new command under a fresh name made from `stem`.
    Command(Interpreter& interp, std::string_view stem, CommandCallback callback);
    // For callbacks that take no arguments and return nothing (button commands).
    Command(Interpreter& interp, std::string_view stem, std::function<void()> action);
    ~Command();

    Command(Command&& other) noexcept;
    Command& operator=(Command&& other) noexcept;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // The fully qualified command name, safe to use as one word of a Tk option such as -command.
    const std::string& name() const { return name_; }

private:
    struct State;
    static int invoke(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
    static void forget(ClientData data);
    void release() noexcept;

    Interpreter* interp_;
    std::string name_;
    State* state_;  // owned by Tcl; null once Tcl deleted the command
};

// The commands of one owner (a panel's buttons and bindings), deleted together with it.
class CommandSet {
public:
    explicit CommandSet(Interpreter& interp) : interp_(interp) {}

    // Registers a command and returns its name, to be used as a widget's -command or in a binding.
    std::string add(std::string_view stem, std::function<void()> action) {
        return commands_.emplace_back(interp_, stem, std::move(action)).name();
    }
    std::string add(std::string_view stem, CommandCallback callback) {
        return commands_.emplace_back(interp_, stem, std::move(callback)).name();
    }

private:
    Interpreter& interp_;
    std::vector<Command> commands_;
};

}  // namespace vitrell::tcl
