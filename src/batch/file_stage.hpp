#pragma once
// The stages of one file in a run, so that a large file's progress shows: reading (decoding), removing
// the background (with the output's layout), writing (encoding). A step announces the stage it
// enters on the thread it runs on, where the run listens while the file's steps run; so the steps
// keep the engine's own signatures, as the stop token reaches them (platform/stop_scope.hpp).
// Writing, most of a large file's time, also tells how far through it the file has come.

#include <functional>
#include <string_view>

#include "engine/codecs/write_progress.hpp"

namespace vitrell::batch {

enum class FileStage { reading, removing_background, writing };

// The stage the file is in and how far through it, from 0 (entered) to 1.
using FileStageListener = std::function<void(FileStage stage, double share_done)>;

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

// A report for the engine's writer, which counts from whichever thread finished a unit: tells the
// listener in force on this thread how far through `stage` its file has come. The scope must
// outlive the report; empty outside a scope.
[[nodiscard]] WriteProgress stage_progress(FileStage stage);

// How far through its file a stage starts, from 0 to 1: the share of a large file's time the stages
// before it take.
[[nodiscard]] double stage_start(FileStage stage);

// How far through its file `share_done` of `stage` is, from 0 to 1: stages weigh as their starts say.
[[nodiscard]] double file_share(FileStage stage, double share_done);

// "读取中", "去背景中", "写出中".
[[nodiscard]] std::string_view stage_text(FileStage stage);

}  // namespace vitrell::batch
