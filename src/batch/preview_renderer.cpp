/*
 * Keeps one picture with its current result and splits the work between the owner's thread and a
 * worker. open() has the worker read the file and shrink a large one; the completion, run by
 * collect(), stores the source and calls compute(). That makes a first result at once and, where a
 * reduced copy exists, queues the full-size one. Jobs work on what they captured, and the shown
 * state changes only on the owner's thread. Each completion compares its generation with the
 * current one, so a result that a newer request has overtaken is dropped.
 */
#include "batch/preview_renderer.hpp"

#include <exception>
#include <new>

#include "engine/codecs/format_table.hpp"
#include "engine/image/downscale.hpp"
#include "engine/matte/alpha_coverage.hpp"
#include "engine/matte/marked_regions.hpp"
#include "engine/output/output_shaping.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

// Shared as const once loaded, so a running job can go on reading the pixels after open() has let
// go of them.
struct PreviewRenderer::Source {
    LoadedImage full;
    std::optional<LoadedImage> reduced;  // absent when the full image is small enough
    uint32_t factor = 1;                 // how many times smaller the reduced copy is
};

namespace {

// What the user reads when a step fails, as a run's log line says it.
std::string failure_text(const std::exception_ptr& failure) {
    try {
        // Rethrowing recovers the type of the stored exception. The bad_alloc handler has to
        // precede the one for std::exception, its base class, or it would never be reached.
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "内存不足，无法处理该图片";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "未知错误";
    }
}

// apply_mode is handed a fresh copy each time, so the stored source stays whole for the next
// change of options.
LoadedImage copy_of(const LoadedImage& image) { return {image.rgba.clone(), image.had_alpha, image.truncation}; }

// The options that change the result's pixels: the format only by whether it holds transparency.
bool same_pixels_options(const ProcessOptions& a, const ProcessOptions& b) {
    return a.mode == b.mode && a.tolerance == b.tolerance && a.custom_color == b.custom_color &&
           a.refinements == b.refinements && a.marks == b.marks && a.layout == b.layout &&
           keeps_alpha(a.output_format) == keeps_alpha(b.output_format);
}

}  // namespace

PreviewRenderer::PreviewRenderer(const Processor& processor, size_t quick_pixels, std::function<void()> finished)
    : processor_(processor), quick_pixels_(quick_pixels), worker_(std::move(finished)) {}

std::optional<double> PreviewRenderer::transparent_share() const {
    if (!keeps_alpha(options_.output_format)) return std::nullopt;
    return transparent_share_;
}

const RgbaImage* PreviewRenderer::original() const { return source_ ? &source_->full.rgba : nullptr; }

ImageSize PreviewRenderer::result_size() const {
    if (!result_ || !options_.layout.reshapes()) return full_size();
    const RgbaImage& shown = result_->rgba;
    if (stage_ != PreviewStage::reduced) return {shown.width(), shown.height()};
    // A canvas fixes the final size, so it is taken as set. Scaling the reduced canvas up could
    // miss it, as a side of 800 does not divide evenly by a factor of 3.
    if (options_.layout.canvas) return {options_.layout.canvas->width, options_.layout.canvas->height};
    // With a factor of 3, a trimmed reduced result of 400x300 stands for about 1200x900.
    return {shown.width() * source_->factor, shown.height() * source_->factor};
}

ImageSize PreviewRenderer::full_size() const {
    if (!source_) return {};
    return {source_->full.rgba.width(), source_->full.rgba.height()};
}

void PreviewRenderer::open(const fs::path& source, const ProcessOptions& options) {
    // From here on, completions of earlier requests no longer match and do nothing.
    const unsigned long long generation = ++generation_;
    options_ = options;
    source_.reset();
    result_.reset();
    error_.clear();
    stage_ = PreviewStage::loading;
    worker_.submit([this, source, generation, quick_pixels = quick_pixels_](std::stop_token) -> LatestJobWorker::Completion {
        std::shared_ptr<Source> loaded;
        std::exception_ptr failure;
        try {
            loaded = std::make_shared<Source>(Source{processor_.open_image(source), std::nullopt});
            const RgbaImage& full = loaded->full.rgba;
            // Done once per file on the worker, so that later option changes find the reduced copy
            // ready.
            const uint32_t factor = downscale_factor(full.width(), full.height(), quick_pixels);
            if (factor > 1) {
                loaded->reduced = LoadedImage{downscaled(full, factor), loaded->full.had_alpha, std::nullopt};
                loaded->factor = factor;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        return [this, generation, loaded = std::move(loaded), failure] {
            // Checked before the failure, so an error from a file opened earlier cannot replace
            // the state of the newer one.
            if (generation != generation_) return;
            if (failure) return fail(failure_text(failure));
            source_ = loaded;
            compute();
        };
    });
}

void PreviewRenderer::set_options(const ProcessOptions& options) {
    // Compared before options_ is overwritten. While the file is still loading the options are
    // only stored, and the load's completion computes with them.
    const bool changed = !same_pixels_options(options, options_);
    options_ = options;
    if (changed && source_) compute();
}

// Leaves source_ alone: after a failed computation the original can still be shown, and other
// options start a new attempt.
void PreviewRenderer::fail(std::string message) {
    stage_ = PreviewStage::failed;
    error_ = std::move(message);
    result_.reset();
    transparent_share_ = 0.0;
}

// The reduced result now, on this thread; the full one on the worker when the image is large.
void PreviewRenderer::compute() {
    // Also voids a full-size result that is finished but not yet collected.
    const unsigned long long generation = ++generation_;
    const LoadedImage& first = source_->reduced ? *source_->reduced : source_->full;
    ProcessOptions first_options = options_;
    // Layout and marks are brought to the scale of the copy, or the reduced result would not match
    // the full one. The factor is 1 when there is no copy.
    first_options.layout = reduced_by(options_.layout, source_->factor);
    first_options.marks = reduced_by(options_.marks, source_->factor);
    try {
        result_ = processor_.apply_mode(copy_of(first), first_options);
    } catch (...) {
        worker_.cancel();
        return fail(failure_text(std::current_exception()));
    }
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    transparent_share_ = vitrell::transparent_share(result_->rgba);
    stage_ = source_->reduced ? PreviewStage::reduced : PreviewStage::full;
    // The first result is already the full one, so what is left of an older job is of no use.
    if (!source_->reduced) return worker_.cancel();

    // Source and options are captured rather than read through `this`, as the owner's thread may
    // replace both members while the job runs.
    worker_.submit([this, generation, source = source_, options = options_](std::stop_token stop)
                       -> LatestJobWorker::Completion {
        if (stop.stop_requested()) return {};
        std::optional<ProcessedImage> full;
        std::exception_ptr failure;
        try {
            full = processor_.apply_mode(copy_of(source->full), options);
        } catch (...) {
            failure = std::current_exception();
        }
        if (stop.stop_requested()) return {};
        const double share = full ? vitrell::transparent_share(full->rgba) : 0.0;
        // The shared_ptr lets the completion be copied without copying the pixels.
        return [this, generation, full = std::make_shared<std::optional<ProcessedImage>>(std::move(full)), failure, share] {
            if (generation != generation_) return;
            if (failure) return fail(failure_text(failure));
            result_ = std::move(**full);
            transparent_share_ = share;
            stage_ = PreviewStage::full;
        };
    });
}

bool PreviewRenderer::collect() {
    // Taken out before any is run, because a completion may call compute(), which submits to or
    // cancels the worker again.
    const std::vector<LatestJobWorker::Completion> completions = worker_.take_completions();
    for (const LatestJobWorker::Completion& completion : completions) completion();
    return !completions.empty();
}

}  // namespace vitrell::batch
