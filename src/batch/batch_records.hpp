#pragma once
// What a running batch reports: one record per line of the log, progress and the final tally.

#include <filesystem>
#include <string>
#include <variant>

namespace vitrell::batch {

// What a file's log line tells: the file was written, something about it deserves a second look,
// or it failed.
enum class LogKind { done, note, failed };

struct LogRecord {
    std::string text;
    LogKind kind = LogKind::done;
    std::filesystem::path source;   // the file the line is about, as listed
    std::filesystem::path written;  // the output a done line tells of (system's own form); empty otherwise
    // A note that the source was cut short: the tally counts it as a warning, and a quiet run
    // still says it.
    bool warning = false;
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

struct DoneRecord {
    int ok = 0;
    int failed = 0;
    int total = 0;
    std::filesystem::path out_dir;  // in the system's own form
    int warned = 0;  // of those written, the files whose source was cut short
    int stopped_midway = 0;  // files a stop ended while they were worked on: neither written nor failed

    // Fewer than all: the run was stopped.
    [[nodiscard]] int handled() const { return ok + failed; }
};

using BatchRecord = std::variant<CurrentFileRecord, LogRecord, ProgressRecord, DoneRecord>;

// The status line and the two closing log lines for a finished run.
[[nodiscard]] std::string done_status_text(const DoneRecord& done);
[[nodiscard]] std::string done_summary_line(const DoneRecord& done);
[[nodiscard]] std::string done_followup_line(const DoneRecord& done);
// The log line before those two when a stop left files unhandled.
[[nodiscard]] std::string stopped_line(const DoneRecord& done);

}  // namespace vitrell::batch
