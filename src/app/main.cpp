// The window program: create the Tk root (with tkdnd when it loads), build the window, run the
// event loop until the window is closed.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <tk.h>

#include "ui/root_window.hpp"
#include "ui/tcl/interpreter.hpp"
#include "ui/transparent_batch_app.hpp"

int main(int /*argc*/, char** argv) {
    try {
        vitrell::tcl::find_executable(argv[0]);
        vitrell::ui::RootWindow root = vitrell::ui::create_root();
        vitrell::ui::apply_platform_theme(*root.interp);
        vitrell::ui::TransparentBatchApp app(root);
        Tk_MainLoop();
        if (app.worker_active()) {
            // A run is still going. Its worker shares the engine and the channel, which static
            // and global destructors would tear down under it, so end the process here without
            // running them. Outputs are written to a temporary name and renamed, so no file is
            // left half-written under its final name.
            std::fflush(nullptr);
            std::_Exit(EXIT_SUCCESS);
        }
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vitrell: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
