// vitrell-folder-timing FOLDER: how long gathering FOLDER's image files takes, how long adding the
// folder to a fresh window's job list takes (gathering, the list box refilled in one call, the
// output-folder rule, and the redraw), and how long refilling the full list box takes (removing
// its last row, which refills it). The window is driven as the user drives it: the folder dialog
// answers FOLDER and the buttons are pressed.
// Prints "name seconds" lines for the benchmark script.
// Needs a display (run it under xvfb-run).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/gather.hpp"
#include "ui/main_window.hpp"
#include "ui/root_window.hpp"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vitrell;
    if (argc != 2) {
        std::fprintf(stderr, "usage: vitrell-folder-timing FOLDER\n");
        return 2;
    }
    const std::vector<std::filesystem::path> inputs = {argv[1]};

    auto start = std::chrono::steady_clock::now();
    const size_t gathered = batch::gather_image_files(inputs).files.size();
    const double gather_seconds = seconds_since(start);

    ui::RootWindow root = ui::create_root();
    tcl::Interpreter& interp = *root.interp;
    // The folder dialog answers FOLDER at once.
    interp.call({"proc", "tk_chooseDirectory", "args", tcl::TclObj::list({"return", argv[1]})});
    ui::AppEnvironment environment;
    environment.make_processor = [] { return std::make_shared<const Processor>(std::nullopt); };
    ui::MainWindow window(root, environment);
    interp.update();
    start = std::chrono::steady_clock::now();
    interp.call({".main.import.add_folder", "invoke"});
    interp.update();
    const double add_seconds = seconds_since(start);
    const auto listed = [&] { return std::stoul(interp.call({".main.files.list", "size"}).text()); };
    const size_t added = listed();

    start = std::chrono::steady_clock::now();
    interp.call({".main.files.list", "selection", "set", "end"});
    interp.call({".main.import.remove_selected", "invoke"});
    interp.update();
    const double refresh_seconds = seconds_since(start);

    std::printf("files %zu\ngather %.6f\nadd_folder %.6f\nrefresh_list %.6f\n", gathered, gather_seconds,
                add_seconds, refresh_seconds);
    return added == gathered && listed() + 1 == gathered ? 0 : 1;
}
