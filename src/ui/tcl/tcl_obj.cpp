/*
 * Keeps one counted reference to a Tcl value per TclObj. The public constructors build a new value
 * and delegate to the private one, which raises the count; a copy raises it again, a move passes
 * the reference on, and the destructor gives it back.
 */
#include "ui/tcl/tcl_obj.hpp"

#include <utility>

#include "ui/tcl/tcl_error.hpp"

namespace vitrell::tcl {

// A fresh Tcl value starts with a count of zero, so this first reference is what keeps it; for
// borrow it adds one to those already held.
TclObj::TclObj(Tcl_Obj* fresh) : obj_(fresh) { Tcl_IncrRefCount(obj_); }

TclObj::TclObj() : TclObj(Tcl_NewObj()) {}

TclObj::TclObj(std::string_view text)
    : TclObj(Tcl_NewStringObj(text.data(), static_cast<int>(text.size()))) {}

TclObj::TclObj(long long value) : TclObj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value))) {}

TclObj::TclObj(double value) : TclObj(Tcl_NewDoubleObj(value)) {}

TclObj TclObj::borrow(Tcl_Obj* obj) { return TclObj(obj); }

TclObj TclObj::list(std::span<const TclObj> elements) {
    TclObj result(Tcl_NewListObj(0, nullptr));
    for (const TclObj& element : elements) {
        // Tcl appends only to an unshared list, which `result` is here with its count of one.
        Tcl_ListObjAppendElement(nullptr, result.obj_, element.obj_);
    }
    return result;
}

TclObj::TclObj(const TclObj& other) noexcept : obj_(other.obj_) { Tcl_IncrRefCount(obj_); }

TclObj::TclObj(TclObj&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}

TclObj& TclObj::operator=(TclObj other) noexcept {
    // The old value leaves in the by-value parameter, whose destructor releases it.
    std::swap(obj_, other.obj_);
    return *this;
}

TclObj::~TclObj() {
    // Null after a move, when there is no reference to give back.
    if (obj_ != nullptr) Tcl_DecrRefCount(obj_);
}

std::string TclObj::text() const {
    int length = 0;
    const char* bytes = Tcl_GetStringFromObj(obj_, &length);
    return std::string(bytes, static_cast<size_t>(length));
}

std::vector<TclObj> TclObj::elements() const {
    int count = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(nullptr, obj_, &count, &items) != TCL_OK) {
        throw TclError("not a well-formed Tcl list: " + text());
    }
    std::vector<TclObj> result;
    result.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) result.push_back(borrow(items[i]));
    return result;
}

}  // namespace vitrell::tcl
