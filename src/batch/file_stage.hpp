#pragma once
// The stages of one file in a run, so that a large file's progress shows: reading (decoding), removing
// the background (with the output's layout), writing (encoding). A step announces the stage it
// enters on the thread it runs on, where the run listens while the file's steps run; so the steps
// keep the engine's own signatures, as the stop token reaches them (platform/stop_scope.hpp).

#include <functional>
#include <string_view>

namespace vitrell::batch {

enum class FileStage { reading, removing_background, writing };

using FileStageListener = std::function<void(FileStage)>;

// Puts `listener` in force on this thread while it lives, then the one in force before.
class FileStageScope {
public:
    explicit FileStageScope(FileStageListener listener);
    ~FileStageScope();
    FileStageScope(const FileStageScope&) = delete;
    FileStageScope& operator=(const FileStageScope&) = delete;

private:
    FileStageListener listener_;
    const FileStageListener* previous_;
};

// Tells the listener in force on this thread that its file entered `stage`; nothing outside a scope.
void enter_stage(FileStage stage);

// How far through its file a stage starts, from 0 to 1: the share of a large file's time the stages
// before it take.
[[nodiscard]] double stage_start(FileStage stage);

// "读取中", "去背景中", "写出中".
[[nodiscard]] std::string_view stage_text(FileStage stage);

}  // namespace vitrell::batch
