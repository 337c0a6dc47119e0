#include "batch/run_batch.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch/file_stage.hpp"
#include "batch/in_flight_budget.hpp"
#include "batch/output_names.hpp"
#include "batch/result_flags.hpp"
#include "batch/result_notes.hpp"
#include "batch/run_output_folder.hpp"
#include "platform/atomic_file.hpp"
#include "platform/parallel_tasks.hpp"
#include "platform/stop_scope.hpp"
#include "platform/utf8_path.hpp"
#include "text/utf8.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

struct FileOutcome {
    std::optional<fs::path> written;  // the output file when every step succeeded
    std::vector<std::string> notes;   // then what the result deserves a second look for
    std::string details;              // and what the removal did beyond the options' plain reading
    std::string failure;              // otherwise the failure's own message
    bool stopped = false;             // or a stop ended its steps: neither done nor failed
    bool source_cut_short = false;    // written from a source whose data ended early
    bool needs_review = false;        // written with a result marked for review
};

// Where each file's result goes. Called under the run's lock.
class OutputNaming {
public:
    virtual ~OutputNaming() = default;
    // The earlier file (by position) whose outcome must be known before this file is named.
    [[nodiscard]] virtual std::optional<size_t> named_after(size_t position) const = 0;
    virtual fs::path destination(size_t position, const SourceFile& source, OutputFormat format) = 0;
    virtual void written(const fs::path& output) = 0;
};

// Names decided in list order among the run's sources and the outputs written so far, so that a
// failed file leaves its name to the next. Only files of one name family depend on each other.
class NamesAsWritten final : public OutputNaming {
public:
    NamesAsWritten(std::span<const SourceFile> files, const fs::path& out_dir, bool keep_folders)
        : names_(files, out_dir, keep_folders) {
        std::unordered_map<std::string, size_t> last_of_family;
        named_after_.reserve(files.size());
        for (size_t position = 0; position < files.size(); ++position) {
            const auto [it, first] =
                last_of_family.try_emplace(output_name_family(files[position], keep_folders), position);
            named_after_.push_back(first ? std::nullopt : std::optional<size_t>(std::exchange(it->second, position)));
        }
    }
    std::optional<size_t> named_after(size_t position) const override { return named_after_[position]; }
    fs::path destination(size_t, const SourceFile& source, OutputFormat format) override {
        return names_.free_path_for(source, format);
    }
    void written(const fs::path& output) override { names_.mark_written(output); }

private:
    RunOutputNames names_;
    std::vector<std::optional<size_t>> named_after_;
};

// Names fixed before the run, whatever befalls any file; or the reason none could be fixed, which
// every file then fails with.
class FixedNames final : public OutputNaming {
public:
    explicit FixedNames(std::vector<fs::path> outputs) : outputs_(std::move(outputs)) {}
    static FixedNames failing(std::string failure) {
        FixedNames names({});
        names.failure_ = std::move(failure);
        return names;
    }
    std::optional<size_t> named_after(size_t) const override { return std::nullopt; }
    fs::path destination(size_t position, const SourceFile&, OutputFormat) override {
        if (failure_) throw std::runtime_error(*failure_);
        return outputs_[position];
    }
    void written(const fs::path&) override {}

private:
    std::vector<fs::path> outputs_;
    std::optional<std::string> failure_;
};

// How long the report waits on a file before it tells the file's stages: a small file's stages
// would only flicker past in the status line.
constexpr std::chrono::seconds STAGE_REPORT_DELAY{2};
// How far a stage moves before the report tells it again: the window is woken for every record.
constexpr double STAGE_SHARE_STEP = 0.02;

std::string joined_notes(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) text.append(text.empty() ? "" : "；").append(note);
    return text;
}

// One run's files, worked on by a few threads and reported on the caller's. Files are started in
// list order as their RGBA bytes fit the budget; the records follow list order whatever order the
// files end in. Once a stop is requested no further file starts, and the steps of those in flight
// give up midway (their stop token is in force while they run).
class BatchRun {
public:
    BatchRun(const BatchSteps& steps, std::span<const SourceFile> files, const fs::path& out_dir,
             const RunSettings& settings, OutputNaming& naming, std::stop_token stop)
        : steps_(steps), files_(files), out_dir_(out_dir), settings_(settings), naming_(naming),
          slots_(files.size()), stop_(std::move(stop)) {}

    void run(const std::function<void(BatchRecord)>& put) {
        // Left by runs that were killed or crashed midway; never one another run is writing now.
        if (const size_t removed = remove_abandoned_temporaries(out_dir_); removed > 0) {
            put(LogRecord{"已删除输出目录中以前中断的运行留下的 " + std::to_string(removed) + " 个临时文件。",
                          LogKind::run, {}, {}});
        }
        const size_t total = files_.size();
        // Wakes whoever waits for room or for an outcome, so they see the stop.
        const std::stop_callback wake_on_stop(stop_, [this] {
            const std::lock_guard lock(mutex_);
            changed_.notify_all();
        });
        {
            const size_t wanted = std::min<size_t>(usable_core_count(), total);
            std::vector<std::jthread> workers;
            workers.reserve(wanted);
            for (size_t i = 0; i < wanted; ++i) {
                try {
                    workers.emplace_back([this] { work(); });
                } catch (const std::system_error&) {
                    break;  // the threads started so far share the files
                }
            }
            if (workers.empty()) work();  // no thread to be had: the files run here, one by one
            report(put);
        }  // joins the workers, which have nothing left to start
    }

private:
    struct Slot {
        std::optional<uint64_t> bytes;  // estimated RGBA bytes, read once the file is next to start
        std::optional<FileStage> stage;  // the stage its steps announced last
        double stage_share = 0.0;        // and how far through it the file has come
        bool finished = false;
        FileOutcome outcome;
    };

    // The next file's estimate, read the first time it is asked for.
    uint64_t bytes_of(size_t position) {
        Slot& slot = slots_[position];
        if (!slot.bytes) slot.bytes = estimated_rgba_bytes(files_[position].path);
        return *slot.bytes;
    }

    [[nodiscard]] bool no_more_starts() const { return next_ == files_.size() || stop_.stop_requested(); }

    // Takes the next file once it fits beside those in flight; nothing when every file has started
    // or the run was asked to stop.
    std::optional<size_t> start_next(std::unique_lock<std::mutex>& lock) {
        changed_.wait(lock, [this] { return no_more_starts() || in_flight_.fits(bytes_of(next_)); });
        if (no_more_starts()) return std::nullopt;
        in_flight_.add(bytes_of(next_));
        changed_.notify_all();
        return next_++;
    }

    void work() {
        std::unique_lock lock(mutex_);
        while (const std::optional<size_t> position = start_next(lock)) {
            lock.unlock();
            FileOutcome outcome = process_one(*position);  // its pixels are freed by now
            lock.lock();
            Slot& slot = slots_[*position];
            slot.outcome = std::move(outcome);
            slot.finished = true;
            in_flight_.remove(*slot.bytes);
            changed_.notify_all();
        }
    }

    FileOutcome process_one(size_t position) {
        const SourceFile& source = files_[position];
        const StopScope stop_scope(stop_);
        const FileStageScope stage_scope([this, position](FileStage stage, double share_done) {
            const std::lock_guard lock(mutex_);
            slots_[position].stage = stage;
            slots_[position].stage_share = share_done;
            changed_.notify_all();
        });
        try {
            enter_stage(FileStage::reading);
            const ProcessOptions file_options = settings_.for_file(source.path);
            const ProcessedImage processed = steps_.process(source.path, file_options);
            fs::path destination;
            {
                std::unique_lock lock(mutex_);
                if (const std::optional<size_t> earlier = naming_.named_after(position)) {
                    changed_.wait(lock, [&] { return slots_[*earlier].finished; });
                }
                destination = naming_.destination(position, source, settings_.options.output_format);
            }
            const fs::path subfolder = output_subfolder(source, settings_.options.keep_folders);
            if (!subfolder.empty()) make_output_subfolder(out_dir_, subfolder);
            enter_stage(FileStage::writing);
            steps_.save(processed, destination, settings_.options);
            {
                const std::lock_guard lock(mutex_);
                naming_.written(destination);
            }
            return {std::move(destination), result_notes(processed), result_details(processed, file_options.refinements),
                    {}, false, processed.truncation.has_value(), !result_signs(processed).empty()};
        } catch (const OperationStopped&) {
            return {std::nullopt, {}, {}, {}, true};
        } catch (const std::bad_alloc&) {
            return {std::nullopt, {}, {}, "内存不足，无法处理该图片"};
        } catch (const std::exception& error) {
            return {std::nullopt, {}, {}, error.what()};
        } catch (...) {
            return {std::nullopt, {}, {}, "未知错误"};
        }
    }

    // Whether the file has started or will; false for one that a stop kept from starting.
    bool wait_for_start(size_t position) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return position < next_ || no_more_starts(); });
        return position < next_;
    }

    // The outcome of a file that has started, once it has one. A file still unfinished after
    // STAGE_REPORT_DELAY is a large one: from then on each stage it is in, and each STAGE_SHARE_STEP
    // it moves through one, goes to `on_stage` (called without the lock).
    FileOutcome wait_for_outcome(size_t position, const std::function<void(FileStage, double)>& on_stage) {
        std::unique_lock lock(mutex_);
        const Slot& slot = slots_[position];
        if (changed_.wait_for(lock, STAGE_REPORT_DELAY, [&] { return slot.finished; })) {
            return std::move(slots_[position].outcome);
        }
        std::optional<FileStage> told;
        double told_share = 0.0;
        for (;;) {
            changed_.wait(lock, [&] {
                return slot.finished || slot.stage != told || slot.stage_share >= told_share + STAGE_SHARE_STEP;
            });
            if (slot.finished) return std::move(slots_[position].outcome);
            told = slot.stage;
            told_share = slot.stage_share;
            lock.unlock();
            on_stage(*told, told_share);
            lock.lock();
        }
    }

    void report(const std::function<void(BatchRecord)>& put) {
        const int total = static_cast<int>(files_.size());
        DoneRecord done{0, 0, total, fs::path(out_dir_).make_preferred()};
        for (int index = 1; index <= total; ++index) {
            const size_t position = static_cast<size_t>(index - 1);
            const SourceFile& source = files_[position];
            const std::string source_name = display_name(source);
            if (!wait_for_start(position)) break;  // stopped: the files from here on never start
            put(CurrentFileRecord{index, total, source_name});
            const FileOutcome outcome = wait_for_outcome(position, [&](FileStage stage, double share_done) {
                put(FileStageRecord{index, stage, (index - 1 + file_share(stage, share_done)) / total * 100.0});
            });
            // Left unfinished and counted apart; a later file already written is still reported.
            if (outcome.stopped) {
                ++done.stopped_midway;
                continue;
            }
            std::string prefix = "[";
            prefix.append(std::to_string(index)).append("/").append(std::to_string(total)).append("] ");
            if (outcome.written) {
                ++done.ok;
                // The output as it lies within the output folder, a kept subfolder included.
                const fs::path output_name =
                    output_subfolder(source, settings_.options.keep_folders) / outcome.written->filename();
                std::string line =
                    prefix + "完成：" + source_name + " -> " + text::escaped_control_characters(path_to_utf8(output_name));
                if (!outcome.details.empty()) line += "（" + outcome.details + "）";
                put(LogRecord{std::move(line), LogKind::done, source.path, *outcome.written});
                if (outcome.source_cut_short) ++done.warned;
                if (outcome.needs_review) ++done.needs_review;
                if (!outcome.notes.empty()) {
                    put(LogRecord{prefix + "注意：" + joined_notes(outcome.notes), LogKind::note, source.path, {},
                                  outcome.source_cut_short, outcome.needs_review});
                }
            } else {
                ++done.failed;
                put(LogRecord{prefix + "失败：" + source_name + " | " + outcome.failure, LogKind::failed, source.path,
                              {}});
            }
            put(ProgressRecord{static_cast<double>(index) / total * 100.0});
        }
        put(std::move(done));
    }

    const BatchSteps& steps_;
    std::span<const SourceFile> files_;
    const fs::path& out_dir_;
    const RunSettings& settings_;
    OutputNaming& naming_;

    std::mutex mutex_;
    std::condition_variable changed_;  // a file started or finished
    std::vector<Slot> slots_;
    size_t next_ = 0;  // the next file to start
    InFlightBytes in_flight_{IN_FLIGHT_RGBA_BUDGET};
    std::stop_token stop_;
};

}  // namespace

void run_batch(const BatchSteps& steps, std::span<const SourceFile> files, const fs::path& out_dir,
               const RunSettings& settings, const std::function<void(BatchRecord)>& put,
               std::stop_token stop) {
    NamesAsWritten naming(files, out_dir, settings.options.keep_folders);
    BatchRun(steps, files, out_dir, settings, naming, std::move(stop)).run(put);
}

void run_batch_again(const BatchSteps& steps, std::span<const SourceFile> files, std::span<const fs::path> outputs,
                     const fs::path& out_dir, const RunSettings& settings,
                     const std::function<void(BatchRecord)>& put, std::stop_token stop) {
    FixedNames naming(std::vector<fs::path>(outputs.begin(), outputs.end()));
    BatchRun(steps, files, out_dir, settings, naming, std::move(stop)).run(put);
}

void run_batch_shard(const BatchSteps& steps, std::span<const SourceFile> ordered, const Shard& shard,
                     const fs::path& out_dir, const RunSettings& settings,
                     const std::function<void(BatchRecord)>& put, std::stop_token stop) {
    const ProcessOptions& options = settings.options;
    const std::vector<SourceFile> files = files_of_shard(ordered, shard);
    std::optional<FixedNames> naming;
    try {
        const std::vector<fs::path> all_outputs =
            names_when_all_written(ordered, out_dir, options.output_format, options.keep_folders);
        std::vector<fs::path> outputs;
        outputs.reserve(files.size());
        for (size_t position = 0; position < all_outputs.size(); ++position) {
            if (shard_holds(shard, position)) outputs.push_back(all_outputs[position]);
        }
        naming.emplace(std::move(outputs));
    } catch (const std::exception& error) {
        naming.emplace(FixedNames::failing(error.what()));
    }
    BatchRun(steps, files, out_dir, settings, *naming, std::move(stop)).run(put);
}

}  // namespace vitrell::batch
