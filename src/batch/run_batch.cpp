#include "batch/run_batch.hpp"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/output_names.hpp"
#include "batch/result_notes.hpp"
#include "engine/utf8_path.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

struct FileOutcome {
    std::optional<fs::path> written;  // the output file when every step succeeded
    std::vector<std::string> notes;   // then what the result deserves a second look for
    std::string failure;              // otherwise the failure's own message
};

FileOutcome process_one(const BatchSteps& steps, const fs::path& source, RunOutputNames& names,
                        const ProcessOptions& options) {
    try {
        const ProcessedImage processed = steps.process(source, options);
        fs::path destination = names.free_path_for(source, options.output_format);
        steps.save(processed.rgba, destination, options.output_format);
        names.mark_written(destination);
        return {std::move(destination), result_notes(processed), {}};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, {}, "内存不足，无法处理该图片"};
    } catch (const std::exception& error) {
        return {std::nullopt, {}, error.what()};
    } catch (...) {
        return {std::nullopt, {}, "未知错误"};
    }
}

std::string joined_notes(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) text.append(text.empty() ? "" : "；").append(note);
    return text;
}

}  // namespace

void run_batch(const BatchSteps& steps, std::span<const std::string> files, const fs::path& out_dir,
               const ProcessOptions& options, const std::function<void(BatchRecord)>& put,
               std::stop_token stop) {
    const int total = static_cast<int>(files.size());
    DoneRecord done{0, 0, total, path_to_utf8(fs::path(out_dir).make_preferred())};
    RunOutputNames names(files, out_dir);
    for (int index = 1; index <= total && !stop.stop_requested(); ++index) {
        const fs::path source = path_from_utf8(files[static_cast<size_t>(index - 1)]);
        std::string prefix = "[";
        prefix.append(std::to_string(index)).append("/").append(std::to_string(total)).append("] ");
        const std::string source_name = path_to_utf8(source.filename());
        const FileOutcome outcome = process_one(steps, source, names, options);
        if (outcome.written) {
            ++done.ok;
            put(LogRecord{prefix + "完成：" + source_name + " -> " + path_to_utf8(outcome.written->filename()),
                          LogKind::done});
            if (!outcome.notes.empty()) {
                put(LogRecord{prefix + "注意：" + joined_notes(outcome.notes), LogKind::note});
            }
        } else {
            ++done.failed;
            put(LogRecord{prefix + "失败：" + source_name + " | " + outcome.failure, LogKind::failed});
        }
        put(ProgressRecord{static_cast<double>(index) / total * 100.0});
    }
    put(std::move(done));
}

}  // namespace vitrell::batch
