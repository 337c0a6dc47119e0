// vitrell-baseline-export: the straightforward pipeline the whole-batch benchmark compares against.
// Same gathering, decoding, matte and per-file loop as vitrell-cli in automatic mode; only the PNG
// writing differs (libpng, zlib level 9, libpng's default filtering).
// Usage: vitrell-baseline-export OUTPUT_FOLDER PATH...

#include <filesystem>
#include <iostream>
#include <variant>
#include <vector>

#include "baseline_png_encoder.hpp"
#include "batch/gather.hpp"
#include "batch/run_batch.hpp"
#include "engine/options.hpp"
#include "engine/processor.hpp"
#include "platform/atomic_file.hpp"

int main(int argc, char** argv) {
    using namespace vitrell;
    if (argc < 3) {
        std::cerr << "usage: vitrell-baseline-export OUTPUT_FOLDER PATH...\n";
        return 2;
    }
    const std::filesystem::path out_dir = argv[1];
    std::filesystem::create_directories(out_dir);
    const std::vector<std::filesystem::path> inputs(argv + 2, argv + argc);
    const std::vector<batch::SourceFile> files = batch::gather_image_files(inputs).files;

    const ProcessOptions options;  // automatic mode, threshold 20, PNG
    const Processor processor;
    const batch::BatchSteps steps{
        [&](const std::filesystem::path& source, const ProcessOptions& run_options) {
            return processor.apply_mode(source, run_options);
        },
        [](const ProcessedImage& processed, const std::filesystem::path& destination, const ProcessOptions&) {
            write_file_atomically(destination, bench::encode_png_baseline(processed.rgba));
        }};
    int failed = 0;
    batch::run_batch(steps, files, out_dir, options, [&](batch::BatchRecord record) {
        if (const auto* log = std::get_if<batch::LogRecord>(&record)) std::cout << log->text << '\n';
        if (const auto* done = std::get_if<batch::DoneRecord>(&record)) failed = done->failed;
    });
    return failed == 0 ? 0 : 1;
}
