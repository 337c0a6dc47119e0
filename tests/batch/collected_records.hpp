#pragma once
// What a run put, gathered in arrival order for the batch tests to compare.

#include <string>
#include <variant>
#include <vector>

#include "batch/batch_records.hpp"

namespace vitrell::batch {

struct CollectedRecords {
    std::vector<std::string> current;  // "index/total name" of each current-file record
    std::vector<std::string> lines;    // the log lines' texts
    std::vector<LogRecord> log;        // the log records themselves
    std::vector<double> progress;
    std::vector<FileStageRecord> stages;  // apart from `kinds`: how many there are depends on timing
    std::vector<DoneRecord> done;
    std::string kinds;  // one letter per record: c(urrent file), l(og), p(rogress), d(one)

    void operator()(BatchRecord record) {
        if (const auto* current_file = std::get_if<CurrentFileRecord>(&record)) {
            current.push_back(std::to_string(current_file->index) + "/" + std::to_string(current_file->total) + " " +
                              current_file->name);
            kinds += 'c';
        } else if (auto* line = std::get_if<LogRecord>(&record)) {
            lines.push_back(line->text);
            log.push_back(std::move(*line));
            kinds += 'l';
        } else if (const auto* share = std::get_if<ProgressRecord>(&record)) {
            progress.push_back(share->percent);
            kinds += 'p';
        } else if (const auto* stage = std::get_if<FileStageRecord>(&record)) {
            stages.push_back(*stage);
        } else {
            done.push_back(std::get<DoneRecord>(record));
            kinds += 'd';
        }
    }
};

}  // namespace vitrell::batch
