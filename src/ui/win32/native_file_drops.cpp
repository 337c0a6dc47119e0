#include "ui/native_file_drops.hpp"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tk.h>
#include <tkPlatDecls.h>

#include "platform/utf8_path.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/tcl/tcl_obj.hpp"
#include "ui/win32/frame_window.hpp"

namespace vitrell::ui {

namespace {

constexpr UINT_PTR SUBCLASS_ID = 0x76697472;

// The binding script with %D replaced by `data_word` and %% by %, as tkdnd substitutes it.
std::string substitute_drop_data(std::string_view script, std::string_view data_word) {
    std::string result;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '%' && i + 1 < script.size() && (script[i + 1] == 'D' || script[i + 1] == '%')) {
            if (script[i + 1] == 'D') {
                result += data_word;
            } else {
                result += '%';
            }
            ++i;
        } else {
            result += script[i];
        }
    }
    return result;
}

// The Tk widget under a point of the frame's client area: the deepest visible child window there.
// Asked of the frame itself, so another program's window above ours at that point is no matter.
std::string widget_at(HWND frame, POINT point) {
    HWND window = frame;
    for (;;) {
        HWND child = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (child == nullptr || child == window) break;
        MapWindowPoints(window, child, &point, 1);
        window = child;
    }
    const Tk_Window widget = Tk_HWNDToWindow(window);
    return widget != nullptr ? Tk_PathName(widget) : std::string();
}

// Every path a drop carries, as UTF-8 text in the system's own spelling. Frees the drop.
std::vector<tcl::TclObj> take_dropped_paths(HDROP drop) {
    std::vector<tcl::TclObj> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::vector<wchar_t> name(DragQueryFileW(drop, i, nullptr, 0) + 1);
        const UINT length = DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size()));
        if (length > 0) paths.emplace_back(path_to_utf8(std::filesystem::path(std::wstring(name.data(), length))));
    }
    DragFinish(drop);
    return paths;
}

// The widgets registered as drop targets, and the toplevel's frame window that accepts drops for
// them. Owned by the "tkdnd::drop_target" command: deleting the command (or the interpreter)
// stops accepting drops.
class DropTarget {
public:
    explicit DropTarget(tcl::Interpreter& interp)
        : interp_(interp), main_window_(Tk_MainWindow(interp.raw())) {
        Tk_CreateEventHandler(main_window_, StructureNotifyMask, &DropTarget::on_root_event, this);
        if (Tk_IsMapped(main_window_)) attach();
    }

    ~DropTarget() {
        detach();
        if (main_window_ != nullptr) {
            Tk_DeleteEventHandler(main_window_, StructureNotifyMask, &DropTarget::on_root_event, this);
        }
    }

    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    int command(Tcl_Interp* raw, int objc, Tcl_Obj* const objv[]) {
        if (objc < 3) {
            Tcl_WrongNumArgs(raw, 1, objv, "register|unregister widget ?types?");
            return TCL_ERROR;
        }
        const std::string action = Tcl_GetString(objv[1]);
        const std::string widget = Tcl_GetString(objv[2]);
        if (action == "register") {
            widgets_.insert(widget);
        } else if (action == "unregister") {
            widgets_.erase(widget);
        } else {
            Tcl_SetObjResult(raw, Tcl_ObjPrintf("unknown action \"%s\": must be register or unregister", action.c_str()));
            return TCL_ERROR;
        }
        return TCL_OK;
    }

private:
    static void on_root_event(ClientData data, XEvent* event) {
        auto* self = static_cast<DropTarget*>(data);
        if (event->type == MapNotify) {
            self->attach();
        } else if (event->type == DestroyNotify) {
            self->detach();
            self->main_window_ = nullptr;  // Tk frees the window's handlers with it
        }
    }

    // Tk builds a new frame window when some of the toplevel's attributes change, so this runs
    // on every map of the root and follows the frame it finds.
    void attach() {
        HWND frame = nullptr;
        try {
            frame = frame_window(interp_, ".");
        } catch (const std::exception&) {
            return;
        }
        if (frame == frame_ || frame == nullptr) return;
        detach();
        if (!SetWindowSubclass(frame, &DropTarget::on_message, SUBCLASS_ID, reinterpret_cast<DWORD_PTR>(this))) return;
        DragAcceptFiles(frame, TRUE);
        frame_ = frame;
    }

    void detach() {
        if (frame_ == nullptr) return;
        DragAcceptFiles(frame_, FALSE);
        RemoveWindowSubclass(frame_, &DropTarget::on_message, SUBCLASS_ID);
        frame_ = nullptr;
    }

    static LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                       DWORD_PTR data) {
        auto* self = reinterpret_cast<DropTarget*>(data);
        if (message == WM_DROPFILES) {
            self->deliver(reinterpret_cast<HDROP>(wparam));
            return 0;
        }
        if (message == WM_NCDESTROY) self->detach();
        return DefSubclassProc(window, message, wparam, lparam);
    }

    // Runs the <<Drop>> binding of the registered widget under the drop point, or of its nearest
    // registered ancestor. A failing binding is reported like any other event binding's error.
    void deliver(HDROP drop) {
        POINT point{};
        DragQueryPoint(drop, &point);
        std::string widget = widget_at(frame_, point);
        const std::vector<tcl::TclObj> paths = take_dropped_paths(drop);
        try {
            while (!widget.empty() && !widgets_.contains(widget)) {
                widget = interp_.call({"winfo", "parent", widget}).text();
            }
            if (widget.empty()) return;
            const std::string binding = interp_.call({"bind", widget, "<<Drop>>"}).text();
            if (binding.empty()) return;
            const std::string data_word = tcl::TclObj::list({tcl::TclObj::list(paths)}).text();
            interp_.eval_script(substitute_drop_data(binding, data_word));
        } catch (const tcl::TclError&) {
            Tcl_BackgroundException(interp_.raw(), TCL_ERROR);
        } catch (...) {
            // Nothing may unwind through the window procedure.
        }
    }

    tcl::Interpreter& interp_;
    Tk_Window main_window_;
    HWND frame_ = nullptr;
    std::set<std::string> widgets_;
};

int drop_target_command(ClientData data, Tcl_Interp* raw, int objc, Tcl_Obj* const objv[]) {
    return static_cast<DropTarget*>(data)->command(raw, objc, objv);
}

void delete_drop_target(ClientData data) { delete static_cast<DropTarget*>(data); }

}  // namespace

bool install_native_file_drops(tcl::Interpreter& interp) {
    if (Tk_MainWindow(interp.raw()) == nullptr) return false;
    interp.eval_script("namespace eval ::tkdnd {}");
    auto target = std::make_unique<DropTarget>(interp);
    Tcl_CreateObjCommand(interp.raw(), "::tkdnd::drop_target", &drop_target_command, target.get(),
                         &delete_drop_target);
    target.release();  // the command owns it now
    return true;
}

}  // namespace vitrell::ui
