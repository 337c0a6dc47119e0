// Runs that keep several files in flight: the records, the names and the memory they hold must be
// those of files run one after another.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "batch/in_flight_budget.hpp"
#include "batch/run_batch.hpp"
#include "collected_records.hpp"
#include "platform/parallel_tasks.hpp"
#include "platform/utf8_path.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The file a worker thread processed last: the one its save step writes.
thread_local std::string processed_here;

// A file that states width x height in its header; the fake steps never decode it.
void write_image_header(const fs::path& file, uint32_t width, uint32_t height) {
    testing::write_file(file, testing::with_png_size(testing::make_png(testing::solid_rgba(1, 1, {1, 2, 3})), width, height));
}

// Steps shared by several threads: they record what happened in order, under a lock, and let a
// file's processing wait until some other event has been recorded.
class SharedSteps {
public:
    std::map<std::string, std::string> waits_for;  // relative source -> event to wait for
    std::map<std::string, std::string> fails_with;  // relative source -> message its processing throws
    std::map<std::string, uint64_t> bytes;         // relative source -> RGBA bytes it stands for
    std::set<std::string> alone;                   // relative sources that must have no company

    explicit SharedSteps(fs::path root) : root_(std::move(root)) {}

    BatchSteps steps() {
        return {[this](const fs::path& source, const ProcessOptions&) { return process(relative(source)); },
                [this](const ProcessedImage&, const fs::path& destination, const ProcessOptions&) { saved(destination); }};
    }

    std::vector<std::string> events() {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    size_t index_of(const std::string& event) {
        const std::vector<std::string> all = events();
        return static_cast<size_t>(std::find(all.begin(), all.end(), event) - all.begin());
    }
    uint64_t shared_peak() {
        const std::lock_guard lock(mutex_);
        return shared_peak_;
    }
    size_t most_at_once() {
        const std::lock_guard lock(mutex_);
        return most_at_once_;
    }
    bool company_seen() {
        const std::lock_guard lock(mutex_);
        return company_seen_;
    }

private:
    std::string relative(const fs::path& source) const { return path_to_utf8(source.lexically_relative(root_).generic_string()); }

    ProcessedImage process(const std::string& source) {
        std::unique_lock lock(mutex_);
        enter(source);
        if (const auto wait = waits_for.find(source); wait != waits_for.end()) {
            // Bounded, so that a run that never starts the awaited file fails the test instead of hanging it.
            changed_.wait_for(lock, 20s, [&] { return std::find(events_.begin(), events_.end(), wait->second) != events_.end(); });
        }
        lock.unlock();
        std::this_thread::sleep_for(5ms);  // long enough for the other workers to overlap
        lock.lock();
        record("processed " + source);
        if (const auto failure = fails_with.find(source); failure != fails_with.end()) {
            leave(source);
            throw std::runtime_error(failure->second);
        }
        processed_here = source;
        return ProcessedImage{testing::solid_rgba(1, 1, {7, 7, 7}), std::nullopt, false};
    }

    void saved(const fs::path& destination) {
        const std::lock_guard lock(mutex_);
        const std::string source = processed_here;
        record("saved " + source + " as " + path_to_utf8(destination.filename()));
        leave(source);
    }

    void enter(const std::string& source) {
        if (!in_flight_.empty() && (alone.contains(source) || std::any_of(in_flight_.begin(), in_flight_.end(), [&](const auto& other) {
                                        return alone.contains(other);
                                    }))) {
            company_seen_ = true;
        }
        in_flight_.insert(source);
        in_flight_bytes_ += bytes[source];
        most_at_once_ = std::max(most_at_once_, in_flight_.size());
        if (in_flight_.size() > 1) shared_peak_ = std::max(shared_peak_, in_flight_bytes_);
    }
    void leave(const std::string& source) {
        in_flight_.erase(source);
        in_flight_bytes_ -= bytes[source];
    }
    void record(std::string event) {
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    fs::path root_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::set<std::string> in_flight_;
    uint64_t in_flight_bytes_ = 0;
    uint64_t shared_peak_ = 0;
    size_t most_at_once_ = 0;
    bool company_seen_ = false;
};

CollectedRecords run(const BatchSteps& steps, const std::vector<fs::path>& files, const fs::path& out_dir,
                     std::stop_token stop = {}) {
    CollectedRecords collected;
    run_batch(steps, files_added_directly(files), out_dir, {}, std::ref(collected), std::move(stop));
    return collected;
}

class ParallelRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (usable_core_count() < 2) GTEST_SKIP() << "one core: files run one at a time";
    }
    // Small files with these relative names, as the job list holds them.
    std::vector<fs::path> small_files(std::initializer_list<const char*> names) {
        std::vector<fs::path> files;
        for (const char* name : names) {
            write_image_header(dir / name, 8, 8);
            files.push_back((dir / name).make_preferred());
        }
        return files;
    }
    testing::TempDir dir;
};

// The first file is held until a later one is saved and then fails; the records still come in list
// order, and the failed file's name goes to the next file that wants it, as in a run of one file
// at a time.
TEST_F(ParallelRun, ReportsInListOrderWhenLaterFilesFinishFirst) {
    SharedSteps engine(dir.path());
    engine.waits_for["a/x.png"] = "saved b/y.png as y.png";
    engine.fails_with["a/x.png"] = "慢且坏";
    engine.fails_with["d/z.png"] = "坏";
    const std::vector<fs::path> files = small_files({"a/x.png", "b/y.png", "c/x.png", "d/z.png", "e/x.png", "f/w.png"});

    const CollectedRecords reported = run(engine.steps(), files, dir / "out");
    EXPECT_EQ(reported.lines, (std::vector<std::string>{"[1/6] 失败：x.png | 慢且坏", "[2/6] 完成：y.png -> y.png",
                                                        "[3/6] 完成：x.png -> x.png", "[4/6] 失败：z.png | 坏",
                                                        "[5/6] 完成：x.png -> x (2).png", "[6/6] 完成：w.png -> w.png"}));
    EXPECT_EQ(reported.kinds, "clpclpclpclpclpclpd");
    EXPECT_TRUE(std::is_sorted(reported.progress.begin(), reported.progress.end()));
    EXPECT_EQ(reported.progress.back(), 100.0);
    EXPECT_EQ(reported.done.at(0).ok, 4);
    EXPECT_EQ(reported.done.at(0).failed, 2);
    EXPECT_LT(engine.index_of("saved b/y.png as y.png"), engine.index_of("processed a/x.png"))
        << "a later file finished first";
    EXPECT_GE(engine.most_at_once(), 2u);
}

// Files that want one name are named in list order even when the later ones are ready first.
TEST_F(ParallelRun, NamesFilesThatWantOneNameInListOrder) {
    SharedSteps engine(dir.path());
    engine.waits_for["a/x.png"] = "processed b/x.png";
    const std::vector<fs::path> files = small_files({"a/x.png", "b/x.png", "c/x (2).png", "d/X.png"});

    const CollectedRecords reported = run(engine.steps(), files, dir / "out");
    std::vector<std::string> expected = {"[1/4] 完成：x.png -> x.png", "[2/4] 完成：x.png -> x (2).png",
                                         "[3/4] 完成：x (2).png -> x (2) (2).png"};
#ifdef _WIN32
    expected.push_back("[4/4] 完成：X.png -> X (3).png");  // one name for the system, whatever the case
#else
    expected.push_back("[4/4] 完成：X.png -> X.png");
#endif
    EXPECT_EQ(reported.lines, expected);
    EXPECT_LT(engine.index_of("processed b/x.png"), engine.index_of("processed a/x.png"));
    EXPECT_LT(engine.index_of("saved a/x.png as x.png"), engine.index_of("saved b/x.png as x (2).png"));
}

// A stop while two files are in flight lets both finish and report, starts no further file, and
// the tally counts the two against the whole list.
TEST_F(ParallelRun, AStopLetsTheFilesInFlightFinishAndStartsNoOther) {
    SharedSteps engine(dir.path());
    engine.waits_for["a.png"] = "processed b.png";
    std::vector<fs::path> files;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"}) {
        // Two such files fit the budget together, three do not: at most two are ever in flight.
        write_image_header(dir / name, 2600, 2600);
        files.push_back((dir / name).make_preferred());
    }
    std::stop_source stop;
    BatchSteps steps = engine.steps();
    steps.process = [&, process = steps.process](const fs::path& source, const ProcessOptions& options) {
        ProcessedImage processed = process(source, options);
        if (source.filename() == "b.png") stop.request_stop();
        return processed;
    };

    const CollectedRecords reported = run(steps, files, dir / "out", stop.get_token());

    EXPECT_EQ(reported.lines, (std::vector<std::string>{"[1/5] 完成：a.png -> a.png", "[2/5] 完成：b.png -> b.png"}));
    EXPECT_EQ(reported.done.at(0).ok, 2);
    EXPECT_EQ(reported.done.at(0).failed, 0);
    EXPECT_EQ(reported.done.at(0).total, 5);
    EXPECT_EQ(reported.kinds, "clpclpd") << "the files that never started are not named current";
    EXPECT_EQ(engine.index_of("processed c.png"), engine.events().size()) << "no file starts after the stop";
    EXPECT_EQ(engine.most_at_once(), 2u);
}

// Small files share the budget; two files that would overrun it never run together, and a file
// larger than the budget or of unknown size runs alone.
TEST_F(ParallelRun, KeepsTheFilesInFlightWithinTheMemoryBudget) {
    SharedSteps engine(dir.path());
    struct Listed {
        const char* name;
        uint32_t side;  // 0: a file whose header says nothing
    };
    const Listed listed[] = {{"s1.png", 200}, {"s2.png", 200}, {"b1.png", 3000}, {"s3.png", 200}, {"b2.png", 3000},
                             {"s4.png", 200}, {"huge.png", 5000}, {"s5.png", 200}, {"b3.png", 3000},
                             {"unknown.png", 0}, {"s6.png", 200}, {"s7.png", 200}};
    std::vector<fs::path> files;
    for (const Listed& file : listed) {
        if (file.side == 0) {
            testing::write_file(dir / file.name, "no header to read");
        } else {
            write_image_header(dir / file.name, file.side, file.side);
            engine.bytes[file.name] = uint64_t{file.side} * file.side * 4;
        }
        files.push_back(dir / file.name);
    }
    static_assert(uint64_t{3000} * 3000 * 4 * 2 > IN_FLIGHT_RGBA_BUDGET, "two large files overrun the budget");
    static_assert(uint64_t{5000} * 5000 * 4 > IN_FLIGHT_RGBA_BUDGET, "one huge file overruns it alone");
    engine.alone = {"huge.png", "unknown.png"};

    const CollectedRecords reported = run(engine.steps(), files, dir / "out");
    ASSERT_EQ(reported.lines.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(reported.lines[i], "[" + std::to_string(i + 1) + "/12] 完成：" + listed[i].name + " -> " + listed[i].name);
    }
    EXPECT_LE(engine.shared_peak(), IN_FLIGHT_RGBA_BUDGET);
    EXPECT_GE(engine.shared_peak(), uint64_t{3000} * 3000 * 4) << "a large file ran beside small ones";
    EXPECT_FALSE(engine.company_seen()) << "a file beyond the budget had company";
    EXPECT_GE(engine.most_at_once(), 2u);
}

}  // namespace
}  // namespace vitrell::batch
