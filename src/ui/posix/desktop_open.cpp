/*
 * Opens a path with the desktop's own command, passing it as a single UTF-8 argument to a child
 * process: open on Apple systems, xdg-open elsewhere.
 */
#include "ui/desktop_open.hpp"

#include "platform/system/child_process.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::ui {

namespace {

#ifdef __APPLE__
constexpr const char* DESKTOP_OPENER = "open";
#else
constexpr const char* DESKTOP_OPENER = "xdg-open";
#endif

}  // namespace

void open_with_desktop(const std::filesystem::path& target) {
    platform::start_child_process(DESKTOP_OPENER, {path_to_utf8(target)});
}

}  // namespace vitrell::ui
