// The channel from the run's worker to the window: records come out in the order put, and every
// put tells the reader once, when the record can already be taken.

#include "batch/record_channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace vitrell::batch {
namespace {

TEST(RecordChannel, EachPutTellsTheReaderOnceTheRecordCanBeTaken) {
    std::vector<int> taken_when_told;
    RecordChannel* channel_seen = nullptr;
    RecordChannel channel([&] {
        const std::optional<BatchRecord> record = channel_seen->try_take();
        ASSERT_TRUE(record.has_value()) << "told before the record was in";
        taken_when_told.push_back(std::get<CurrentFileRecord>(*record).index);
    });
    channel_seen = &channel;
    std::thread([&] {
        for (int index = 1; index <= 3; ++index) channel.put(CurrentFileRecord{index, 3, "a.png"});
    }).join();
    EXPECT_EQ(taken_when_told, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(channel.try_take().has_value());
}

TEST(RecordChannel, GivesTheRecordsInTheOrderPut) {
    RecordChannel channel;
    channel.put(CurrentFileRecord{1, 2, "a.png"});
    channel.put(LogRecord{"[1/2] 完成：a.png -> a.png", LogKind::done, "a.png", "/out/a.png"});
    channel.put(DoneRecord{1, 0, 2, "/out"});
    std::vector<size_t> kinds;
    while (const std::optional<BatchRecord> record = channel.try_take()) kinds.push_back(record->index());
    const auto kind_of = [](BatchRecord record) { return record.index(); };
    EXPECT_EQ(kinds, (std::vector<size_t>{kind_of(CurrentFileRecord{}), kind_of(LogRecord{}), kind_of(DoneRecord{})}));
}

}  // namespace
}  // namespace vitrell::batch
