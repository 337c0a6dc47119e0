// vitrell-folder-timing FOLDER: how long gathering FOLDER's image files takes, how long adding the
// folder to a fresh window's job list takes (gathering, the list box refilled in one call, the
// output-folder rule, and the redraw), and how long refilling the full list box alone takes.
// Prints "name seconds" lines for the benchmark script.
// Needs a display (run it under xvfb-run).

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/gather.hpp"
#include "ui/root_window.hpp"
#include "ui/transparent_batch_app.hpp"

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
    const std::vector<std::string> inputs = {argv[1]};

    auto start = std::chrono::steady_clock::now();
    const size_t gathered = batch::gather_image_files(inputs).files.size();
    const double gather_seconds = seconds_since(start);

    ui::RootWindow root = ui::create_root();
    ui::AppEnvironment environment;
    environment.make_processor = [] { return std::make_shared<const Processor>(std::nullopt); };
    ui::TransparentBatchApp app(root, environment);
    root.interp->update();
    start = std::chrono::steady_clock::now();
    app._add_paths(inputs, false);
    root.interp->update();
    const double add_seconds = seconds_since(start);

    start = std::chrono::steady_clock::now();
    app._refresh_file_list();
    root.interp->update();
    const double refresh_seconds = seconds_since(start);

    std::printf("files %zu\ngather %.6f\nadd_folder %.6f\nrefresh_list %.6f\n", gathered, gather_seconds,
                add_seconds, refresh_seconds);
    return app.file_paths().size() == gathered ? 0 : 1;
}
