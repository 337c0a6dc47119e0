/*
 * Sets up an interpreter with Tcl and Tk and runs commands in it. create_with_tk works in a fixed
 * order: executable path, interpreter, script library, Tcl, Tk, and last the namespace in which
 * unique_name places its names. call and eval_script check the thread, then pass Tcl's return code
 * to result_or_throw, which hands back the result or throws it as a TclError.
 */
#include "ui/tcl/interpreter.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <stdexcept>

#include <tk.h>

#include "ui/tcl/tcl_error.hpp"

namespace vitrell::tcl {

void find_executable(const char* argv0) {
    static std::once_flag once;
    // The first call in the process decides: after one with a real argv0, the null from
    // create_with_tk has no effect.
    std::call_once(once, [argv0] { Tcl_FindExecutable(argv0); });
}

namespace {

// A packaged program carries Tcl's script library in lib/tcl8.6 beside it (Tk's is found next to
// Tcl's); Tcl itself would only look one folder further up. A system-wide Tcl has neither.
void use_bundled_script_library(Tcl_Interp* interp) {
    const char* executable = Tcl_GetNameOfExecutable();
    if (executable == nullptr || *executable == '\0') return;
    // Tcl gives the path in UTF-8. Reading it as plain char would take it in the platform's narrow
    // encoding, which can differ.
    const std::filesystem::path folder = std::filesystem::path(std::u8string_view(
        reinterpret_cast<const char8_t*>(executable))).parent_path() / "lib" / "tcl8.6";
    // With an error code, a path that cannot be examined counts as having no bundled library
    // instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(folder / "init.tcl", error)) return;
    const std::u8string text = folder.generic_u8string();
    Tcl_SetVar(interp, "tcl_library", reinterpret_cast<const char*>(text.c_str()), TCL_GLOBAL_ONLY);
}

}  // namespace

std::unique_ptr<Interpreter> Interpreter::create_with_tk() {
    find_executable(nullptr);
    Tcl_Interp* raw = Tcl_CreateInterp();
    // Owned before anything can fail, so that a throw below also deletes the interpreter.
    std::unique_ptr<Interpreter> interp(new Interpreter(raw));
    // Has to come before Tcl_Init, which looks for init.tcl by way of tcl_library.
    use_bundled_script_library(raw);
    if (Tcl_Init(raw) != TCL_OK) throw TclError("Tcl cannot start: " + interp->result_text());
    if (Tk_Init(raw) != TCL_OK) throw TclError("Tk cannot start: " + interp->result_text());
    interp->eval_script("namespace eval ::vitrell {}");
    return interp;
}

Interpreter::Interpreter(Tcl_Interp* interp) : interp_(interp), owner_(std::this_thread::get_id()) {}

Interpreter::~Interpreter() { Tcl_DeleteInterp(interp_); }

void Interpreter::require_owner_thread() const {
    if (std::this_thread::get_id() != owner_) {
        throw std::logic_error("Tcl used from a thread that does not own the interpreter");
    }
}

std::string Interpreter::result_text() const {
    return TclObj::borrow(Tcl_GetObjResult(interp_)).text();
}

TclObj Interpreter::result_or_throw(int code) {
    if (code != TCL_OK) throw TclError(result_text());
    // Takes a reference of its own, so the value outlives the next command, which replaces the
    // interpreter's result.
    return TclObj::borrow(Tcl_GetObjResult(interp_));
}

TclObj Interpreter::call(const std::vector<TclObj>& words) {
    require_owner_thread();
    // Plain pointers only; `words` holds the references until the command has returned.
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const TclObj& word : words) objv.push_back(word.get());
    return result_or_throw(
        Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL));
}

TclObj Interpreter::eval_script(std::string_view script) {
    require_owner_thread();
    return result_or_throw(
        Tcl_EvalEx(interp_, script.data(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL));
}

void Interpreter::update() { call({"update"}); }

std::string Interpreter::unique_name(std::string_view stem) {
    // One counter serves every stem: if the first two calls pass "a" and "b", they give
    // ::vitrell::a1 and ::vitrell::b2.
    return "::vitrell::" + std::string(stem) + std::to_string(++next_name_);
}

}  // namespace vitrell::tcl
