#include "file_drop_driver.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <new>
#include <string>

#include "ui/win32/frame_window.hpp"
#else
#include <cctype>
#include <string_view>

#include "platform/utf8_path.hpp"
#endif

namespace vitrell::testing {

namespace fs = std::filesystem;

#ifdef _WIN32

// The DROPFILES block Explorer hands over: the drop point in the frame's client coordinates, then
// each path in UTF-16 with its terminator, and one more terminator at the end.
void drop_files_on(tcl::Interpreter& interp, const std::string& widget, const std::vector<fs::path>& paths) {
    interp.update();
    const HWND frame = ui::frame_window(interp, ".");
    const auto measure = [&](const char* what) { return std::stol(interp.call({"winfo", what, widget}).text()); };
    POINT point{measure("rootx") + measure("width") / 2, measure("rooty") + measure("height") / 2};
    ScreenToClient(frame, &point);

    std::wstring names;
    for (const fs::path& path : paths) names.append(path.native()).push_back(L'\0');
    names.push_back(L'\0');
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    if (block == nullptr) throw std::bad_alloc();
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);
    header->pt = point;
    header->fNC = FALSE;
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);  // the receiver frees it
    interp.update();
}

#else

namespace {

// Drives tkdnd's own X11 drop handling the way its C layer does on XdndEnter, XdndPosition and
// XdndDrop, with a window of this program offering the dragged URI list as the XdndSelection.
constexpr const char* DRAG_SOURCE = R"tcl(
namespace eval ::test {
    variable uri_list {}
    proc offer_uri_list {offset max} {
        variable uri_list
        return [string range $uri_list $offset [expr {$offset + $max - 1}]]
    }
    proc drop_on {target uris} {
        variable uri_list [join $uris "\r\n"]
        if {![winfo exists .drag_source]} { toplevel .drag_source; update }
        selection handle -selection XdndSelection -type text/uri-list .drag_source ::test::offer_uri_list
        selection own -selection XdndSelection .drag_source
        set source [winfo id .drag_source]
        tkdnd::xdnd::_HandleXdndEnter $target $source {text/uri-list}
        tkdnd::xdnd::_HandleXdndPosition $target 0 0 $source
        return [tkdnd::xdnd::_HandleXdndDrop 0]
    }
}
)tcl";

// "file://" and the path with every byte outside the unreserved set escaped, as file managers send it.
std::string file_uri(const fs::path& path) {
    std::string uri = "file://";
    for (unsigned char c : path_to_utf8(path)) {
        if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            static constexpr char HEX[] = "0123456789ABCDEF";
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 15];
        }
    }
    return uri;
}

}  // namespace

void drop_files_on(tcl::Interpreter& interp, const std::string& widget, const std::vector<fs::path>& paths) {
    interp.eval_script(DRAG_SOURCE);
    std::vector<tcl::TclObj> uris;
    for (const fs::path& path : paths) uris.emplace_back(file_uri(path));
    interp.call({"::test::drop_on", widget, tcl::TclObj::list(uris)});
    interp.update();
}

#endif

}  // namespace vitrell::testing
