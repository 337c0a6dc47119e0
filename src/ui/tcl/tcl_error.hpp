#pragma once
// The one exception the Tk layer throws: a Tcl command failed, with Tcl's own message.

#include <stdexcept>
#include <string>

namespace vitrell::tcl {

class TclError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vitrell::tcl
