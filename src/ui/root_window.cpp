#include "ui/root_window.hpp"

#include <string_view>
#include <utility>

#include "ui/native_file_drops.hpp"
#include "ui/tcl/tcl_error.hpp"

namespace vitrell::ui {

namespace {

[[nodiscard]] bool load_tkdnd(tcl::Interpreter& interp) {
    try {
        interp.call({"package", "require", "tkdnd"});
        return true;
    } catch (const tcl::TclError&) {
        return false;
    }
}

// Tk's own dialogs on X11 (the file and folder pickers, the message box buttons) speak the
// window's language: Tk ships the catalogue, msgcat loads it on first use. Elsewhere Tk shows the
// system's own dialogs, in the system's language, and ships no msgcat.
// Tk's catalogue calls a question's yes and no "确定" and "取消", which do not answer a question;
// the program's questions are worded to be answered 是 or 否.
void speak_chinese(tcl::Interpreter& interp) {
    interp.call({"package", "require", "msgcat"});
    interp.call({"::msgcat::mclocale", "zh_cn"});
    for (const auto& [english, chinese] : {std::pair{"&Yes", "&是"}, {"&No", "&否"}}) {
        interp.call({"namespace", "eval", "::tk", tcl::TclObj::list({"::msgcat::mcset", "zh_cn", english, chinese})});
    }
}

// Tk's X11 fonts are the generic "sans-serif" and "monospace", which each machine's font
// configuration maps to whatever it ranks first, so the window's size would follow the fonts
// installed. These families come with the program's dependencies; Chinese text falls back to
// their CJK companions. Sizes stay Tk's.
constexpr std::string_view INTERFACE_FAMILY = "DejaVu Sans";
constexpr std::string_view FIXED_WIDTH_FAMILY = "DejaVu Sans Mono";

void use_installed_fonts(tcl::Interpreter& interp) {
    for (const char* font : {"TkDefaultFont", "TkTextFont", "TkHeadingFont", "TkCaptionFont", "TkSmallCaptionFont",
                             "TkMenuFont", "TkIconFont", "TkTooltipFont"}) {
        interp.call({"font", "configure", font, "-family", INTERFACE_FAMILY});
    }
    interp.call({"font", "configure", "TkFixedFont", "-family", FIXED_WIDTH_FAMILY});
}

// Ctrl+A selects all of a field's text, as on every desktop, instead of X11's jump to the line start.
void select_all_on_ctrl_a(tcl::Interpreter& interp) {
    for (const char* keys : {"<Control-Key-a>", "<Control-Lock-Key-A>"}) {
        interp.call({"event", "delete", "<<LineStart>>", keys});
        interp.call({"event", "add", "<<SelectAll>>", keys});
    }
}

}  // namespace

RootWindow create_root() {
    RootWindow root;
    root.interp = tcl::Interpreter::create_with_tk();
    if (root.interp->call({"tk", "windowingsystem"}).text() == "x11") {
        speak_chinese(*root.interp);
        use_installed_fonts(*root.interp);
    }
    select_all_on_ctrl_a(*root.interp);
    if (load_tkdnd(*root.interp) || install_native_file_drops(*root.interp)) root.dnd_files = DND_FILES_TYPE;
    return root;
}

}  // namespace vitrell::ui
