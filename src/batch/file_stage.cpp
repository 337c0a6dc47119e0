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
// The status line's stage tells the rest: most of a large file's time is "写出中".
constexpr double STAGE_START_MATTE = 0.03;
constexpr double STAGE_START_WRITE = 0.04;

}  // namespace

FileStageScope::FileStageScope(FileStageListener listener)
    : listener_(std::move(listener)), previous_(std::exchange(listener_in_force, &listener_)) {}

FileStageScope::~FileStageScope() { listener_in_force = previous_; }

void enter_stage(FileStage stage) {
    if (listener_in_force != nullptr && *listener_in_force) (*listener_in_force)(stage);
}

double stage_start(FileStage stage) {
    switch (stage) {
        case FileStage::reading: return 0.0;
        case FileStage::removing_background: return STAGE_START_MATTE;
        case FileStage::writing: return STAGE_START_WRITE;
    }
    return 0.0;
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
