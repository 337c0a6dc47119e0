/*
 * Words the closing texts of a run from one DoneRecord. Whether the run was stopped is read off by
 * comparing handled() with the total, and the number of files never started is not stored but
 * worked out from the other counts.
 */
#include "batch/batch_records.hpp"

#include "batch/result_flags.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::batch {

std::string done_status_text(const DoneRecord& done) {
    std::string tally = "成功 " + std::to_string(done.ok) + "，失败 " + std::to_string(done.failed);
    if (done.needs_review > 0) tally += "，" + review_count_text(done.needs_review);
    // Files stopped midway are not in handled(), so a run that a stop cut short in its last file
    // still reads as stopped.
    if (done.handled() == done.total) return "完成：" + tally;
    // With total 10, ok 4, failed 1 and stopped_midway 2, handled() is 5 and 3 files remain as
    // never started.
    return "已停止：" + tally + "，中途停止 " + std::to_string(done.stopped_midway) + "，未开始 " +
           std::to_string(done.total - done.handled() - done.stopped_midway);
}

std::string done_summary_line(const DoneRecord& done) {
    std::string line = "处理结束：共 " + std::to_string(done.total) + " 个，成功 " + std::to_string(done.ok) +
                       " 个，失败 " + std::to_string(done.failed) + " 个";
    if (done.warned > 0) line += "，有警告 " + std::to_string(done.warned) + " 个";
    if (done.needs_review > 0) line += "，" + review_count_text(done.needs_review);
    return line + "。";
}

std::string stopped_line(const DoneRecord& done) {
    std::string line = "已停止：处理了 " + std::to_string(done.handled()) + " 个，";
    if (done.stopped_midway > 0) line += "中途停止 " + std::to_string(done.stopped_midway) + " 个，";
    return line + "其余 " + std::to_string(done.total - done.handled() - done.stopped_midway) + " 个未开始。";
}

std::string done_followup_line(const DoneRecord& done) {
    if (done.failed == 0) return "输出目录：" + path_to_utf8(done.out_dir);
    return "有失败项，请查看上方日志。";
}

}  // namespace vitrell::batch
