#pragma once
// The owner of one Tcl interpreter with Tk loaded. It records the thread that created it: Tcl and
// Tk may be used from that thread only, and every call checks this.

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <tcl.h>

#include "ui/tcl/tcl_obj.hpp"

namespace vitrell::tcl {

// Tells Tcl where the running program is, so that it finds its script library; once per process,
// before the first interpreter.
void find_executable(const char* argv0);

class Interpreter {
public:
    // A new interpreter with the Tcl library and Tk initialised (Tk opens its root window "."
    // on the display). Throws TclError when either cannot be initialised.
    static std::unique_ptr<Interpreter> create_with_tk();

    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    Tcl_Interp* raw() const { return interp_; }

    // Runs one command whose words are exactly `words`, without any substitution, at global
    // level. Returns the command's result; throws TclError with Tcl's message on failure.
    TclObj call(const std::vector<TclObj>& words);

    // Runs script text that the program itself wrote; never pass user text here (use call).
    TclObj eval_script(std::string_view script);

    // Processes every pending event and idle callback, like Tcl's "update".
    void update();

    // A name in the program's own Tcl namespace that no other caller received: "::vitrell::<stem><n>".
    std::string unique_name(std::string_view stem);

    // Throws std::logic_error when called from a thread other than the creator's.
    void require_owner_thread() const;

    // The interpreter's current result as text (for error messages of C API calls).
    std::string result_text() const;

private:
    explicit Interpreter(Tcl_Interp* interp);
    TclObj result_or_throw(int code);

    Tcl_Interp* interp_;
    std::thread::id owner_;
    unsigned long long next_name_ = 0;
};

}  // namespace vitrell::tcl
