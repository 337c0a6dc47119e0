#pragma once
// The pictures of a live preview of one file: the original and the result of exactly the engine
// steps a run takes with the current options. A large image answers an option change at once with
// the result of a reduced copy, then the full-size result follows from a background thread; a newer
// change cancels work that has not finished. Every call comes from the owner's thread (the window),
// which calls collect() to take in what the background finished once `finished` tells it, from the
// background thread, that something is waiting.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "batch/latest_job_worker.hpp"
#include "batch/result_notes.hpp"
#include "engine/processor.hpp"
#include "engine/view_render.hpp"

namespace vitrell::batch {

// Above this many pixels the first result comes from a reduced copy: a background removal on it
// takes a few milliseconds, and it still has about as many pixels as a large screen shows.
inline constexpr size_t QUICK_PREVIEW_PIXELS = 1'000'000;

enum class PreviewStage {
    empty,    // no file opened
    loading,  // the file is being read
    reduced,  // the result shown comes from the reduced copy; the full-size one is on its way
    full,     // the result shown is the one a run writes
    failed,   // the file cannot be read or processed: error() says why
};

class PreviewRenderer {
public:
    explicit PreviewRenderer(const Processor& processor, size_t quick_pixels = QUICK_PREVIEW_PIXELS,
                             std::function<void()> finished = {});

    // Reads `source` in the background and shows it with `options`.
    void open(const std::filesystem::path& source, const ProcessOptions& options);
    // The same file with other options; nothing happens when they make no difference.
    void set_options(const ProcessOptions& options);
    // Runs what the background finished; true when it ran anything (work for an older request
    // runs too, and changes nothing).
    bool collect();
    [[nodiscard]] bool busy() const { return worker_.busy(); }

    [[nodiscard]] PreviewStage stage() const { return stage_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] const ProcessOptions& options() const { return options_; }
    // The full-size original; null until it is read.
    [[nodiscard]] const RgbaImage* original() const;
    // The result of the stage (reduced or full size); null while there is none.
    [[nodiscard]] const RgbaImage* result() const { return result_ ? &result_->rgba : nullptr; }
    // The original's size, which its picture is placed by.
    [[nodiscard]] ImageSize full_size() const;
    // The size of the result a run writes, which the result's picture is placed by: the original's
    // unless the layout trims or fits it into a canvas (for a reduced result, that of the full one
    // as near as the reduced copy tells).
    [[nodiscard]] ImageSize result_size() const;
    // The share of transparent pixels in the file the result shown stands for (trimmed, fitted
    // into its canvas, laid over its colour); nothing for a format that holds no transparency.
    [[nodiscard]] std::optional<double> transparent_share() const;
    // What the result shown reports: the enclosed regions it cleared, and whether the border
    // named no clear backdrop.
    [[nodiscard]] size_t cleared_holes() const { return result_ ? result_->cleared_holes : 0; }
    // The refinements the result shown was made with (those an automatic pick chose); nothing
    // without a result.
    [[nodiscard]] std::optional<MatteRefinements> refinements_applied() const {
        return result_ ? std::optional(result_->refinements_applied) : std::nullopt;
    }
    // What the result says of its backdrop (batch::backdrop_note); empty without a result.
    [[nodiscard]] std::string_view backdrop_note() const { return result_ ? batch::backdrop_note(*result_) : ""; }

private:
    struct Source;  // the image as read, and its reduced copy when it is large
    void compute();
    void fail(std::string message);

    const Processor& processor_;
    size_t quick_pixels_;
    unsigned long long generation_ = 0;  // bumped by every request; older completions are dropped
    ProcessOptions options_;
    std::shared_ptr<const Source> source_;
    PreviewStage stage_ = PreviewStage::empty;
    std::string error_;
    std::optional<ProcessedImage> result_;  // of the stage shown
    double transparent_share_ = 0.0;
    LatestJobWorker worker_;  // last: stopped before the state its completions refer to
};

}  // namespace vitrell::batch
