#pragma once
// What a running batch reports: one record per line of the log, progress and the final tally.

#include <filesystem>
#include <string>
#include <variant>

#include "batch/file_stage.hpp"

namespace vitrell::batch {

// What a file's log line tells: the file was written, something about it deserves a second look,
// or it failed; or a line about the run as a whole, before its files.
enum class LogKind { done, note, failed, run };

struct LogRecord {
    std::string text;
    LogKind kind = LogKind::done;
    std::filesystem::path source;   // the file the line is about, as listed; empty for a run's line
    std::filesystem::path written;  // the output a done line tells of (system's own form); empty otherwise
    // A note that the source was cut short: the tally counts it as a warning, and a quiet run
    // still says it.
    bool warning = false;
    // A note that the result shows a sign that marks it for review (result_flags): the tally
    // counts it, the window marks its row, and a quiet run still says it.
    bool needs_review = false;
};

// The run now waits for this file: the next lines are about it.
struct CurrentFileRecord {
    int index = 0;  // 1-based, in list order
    int total = 0;
    std::string name;  // the file as the log names it (display_name, UTF-8)
};

struct ProgressRecord {
    double percent = 0.0;  // share of files finished, above 0 up to 100
};

// The file the report waits for is in a stage; put only once the report has waited on it a while,
// so a small file puts none.
struct FileStageRecord {
    int index = 0;  // 1-based, as its CurrentFileRecord
    FileStage stage = FileStage::reading;
    double percent = 0.0;  // the files finished and how far this one has come (file_share), up to 100
};

struct DoneRecord {
    int ok = 0;
    int failed = 0;
    int total = 0;
    std::filesystem::path out_dir;  // in the system's own form
    int warned = 0;  // of those written, the files whose source was cut short
    int stopped_midway = 0;  // files a stop ended while they were worked on: neither written nor failed
    int needs_review = 0;  // of those written, the files whose result is marked for review

    // Fewer than all: the run was stopped.
    [[nodiscard]] int handled() const { return ok + failed; }
};

using BatchRecord = std::variant<CurrentFileRecord, LogRecord, ProgressRecord, FileStageRecord, DoneRecord>;

// The status line and the two closing log lines for a finished run. A stopped run's status line
// tells the files done, those stopped midway and those never started.
[[nodiscard]] std::string done_status_text(const DoneRecord& done);
[[nodiscard]] std::string done_summary_line(const DoneRecord& done);
[[nodiscard]] std::string done_followup_line(const DoneRecord& done);
// The log line before those two when a stop left files unhandled.
[[nodiscard]] std::string stopped_line(const DoneRecord& done);

}  // namespace vitrell::batch
