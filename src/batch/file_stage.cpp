#include "batch/file_stage.hpp"

#include <utility>

namespace vitrell::batch {

namespace {

// A plain pointer, as for the stop token: MinGW frees a thread's storage before destroying its
// thread-local objects.
thread_local const FileStageListener* listener_in_force = nullptr;

// Where the later stages start, from the CPU time of each stage on 16 MP JPEG photographs written
// as PNG at the default compression: on a product on white, reading took 3 % of it and the
// background removal 1 %, the PNG encoder the rest (on a noisy texture the encoder took 98 %).
// Most of a large file's time is "写出中", through which the encoder's own count moves the bar.
constexpr double STAGE_START_MATTE = 0.03;
constexpr double STAGE_START_WRITE = 0.04;

// Where the next stage starts; the file's end for the last.
double stage_end(FileStage stage) {
    switch (stage) {
        case FileStage::reading: return STAGE_START_MATTE;
        case FileStage::removing_background: return STAGE_START_WRITE;
        case FileStage::writing: return 1.0;
    }
    return 1.0;
}

}  // namespace

FileStageScope::FileStageScope(FileStageListener listener)
    : listener_(std::move(listener)), previous_(std::exchange(listener_in_force, &listener_)) {}

FileStageScope::~FileStageScope() { listener_in_force = previous_; }

void enter_stage(FileStage stage) {
    if (listener_in_force != nullptr && *listener_in_force) (*listener_in_force)(stage, 0.0);
}

WriteProgress stage_progress(FileStage stage) {
    if (listener_in_force == nullptr || !*listener_in_force) return {};
    return [listener = listener_in_force, stage](uint64_t done, uint64_t total) {
        (*listener)(stage, static_cast<double>(done) / static_cast<double>(total));
    };
}

double stage_start(FileStage stage) {
    switch (stage) {
        case FileStage::reading: return 0.0;
        case FileStage::removing_background: return STAGE_START_MATTE;
        case FileStage::writing: return STAGE_START_WRITE;
    }
    return 0.0;
}

double file_share(FileStage stage, double share_done) {
    return stage_start(stage) + share_done * (stage_end(stage) - stage_start(stage));
}

std::string_view stage_text(FileStage stage) {
    switch (stage) {
        case FileStage::reading: return "读取中";
        case FileStage::removing_background: return "去背景中";
        case FileStage::writing: return "写出中";
    }
    return {};
}

}  // namespace vitrell::batch
