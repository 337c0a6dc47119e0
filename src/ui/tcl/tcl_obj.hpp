#pragma once
// An owned reference to a Tcl value. Values are built from C++ data and handed to Tcl as whole
// objects, never pasted into script text, so no user text can ever be read as Tcl code.
// A TclObj belongs to the thread of its interpreter and must not cross to another thread.

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tcl.h>

namespace vitrell::tcl {

class TclObj {
public:
    TclObj();  // the empty text
    TclObj(std::string_view text);
    TclObj(const char* text) : TclObj(std::string_view(text)) {}
    TclObj(const std::string& text) : TclObj(std::string_view(text)) {}
    TclObj(long long value);
    template <std::integral T>
    TclObj(T value) : TclObj(static_cast<long long>(value)) {}
    TclObj(double value);

    // Takes a new reference to a value Tcl handed out (an interpreter's result, a variable's value).
    static TclObj borrow(Tcl_Obj* obj);
    // A Tcl list whose elements are exactly `elements`.
    static TclObj list(std::span<const TclObj> elements);
    static TclObj list(std::initializer_list<TclObj> elements) {
        return list(std::span<const TclObj>(elements.begin(), elements.size()));
    }

    TclObj(const TclObj& other) noexcept;
    TclObj(TclObj&& other) noexcept;
    TclObj& operator=(TclObj other) noexcept;
    ~TclObj();

    Tcl_Obj* get() const { return obj_; }
    std::string text() const;
    // The elements of the value read as a list; throws TclError when it is not a well-formed list.
    std::vector<TclObj> elements() const;

private:
    explicit TclObj(Tcl_Obj* fresh);
    Tcl_Obj* obj_;
};

}  // namespace vitrell::tcl
