// The window program: create the Tk root (with tkdnd when it loads), build the window, run the
// event loop until the window is closed.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <tk.h>

#include "ui/main_window.hpp"
#include "ui/root_window.hpp"
#include "ui/tcl/interpreter.hpp"

int main(int /*argc*/, char** argv) {
    try {
        vitrell::tcl::find_executable(argv[0]);
        vitrell::ui::RootWindow root = vitrell::ui::create_root();
        vitrell::ui::apply_platform_theme(*root.interp);
        {
            vitrell::ui::MainWindow window(root);
            Tk_MainLoop();
            // Closing the window asked a going run to stop; leaving this block waits for the
            // file it is on.
        }
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vitrell: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
