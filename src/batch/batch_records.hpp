#pragma once
// What a running batch reports: one record per line of the log, progress and the final tally.

#include <string>
#include <variant>

namespace vitrell::batch {

// What a file's log line tells: the file was written, something about it deserves a second look,
// or it failed.
enum class LogKind { done, note, failed };

struct LogRecord {
    std::string text;
    LogKind kind = LogKind::done;
};

struct ProgressRecord {
    double percent = 0.0;  // share of files finished, above 0 up to 100
};

struct DoneRecord {
    int ok = 0;
    int failed = 0;
    int total = 0;
    std::string out_dir;  // UTF-8, system's own form
};

using BatchRecord = std::variant<LogRecord, ProgressRecord, DoneRecord>;

// The status line and the two closing log lines for a finished run.
[[nodiscard]] std::string done_status_text(const DoneRecord& done);
[[nodiscard]] std::string done_summary_line(const DoneRecord& done);
[[nodiscard]] std::string done_followup_line(const DoneRecord& done);

}  // namespace vitrell::batch
