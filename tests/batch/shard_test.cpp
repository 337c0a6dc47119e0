/*
 * Checks how a batch is split between several runs that do not talk to each other. parse_shard
 * turns the text K/N into a Shard or a ShardError, sharing_order puts the files into one order
 * whatever order they were listed in, and files_of_shard picks one share out of that order. The
 * split only works if the runs agree on the order, so files must go through sharing_order before
 * they are dealt. Lists are compared as path texts.
 */
#include "batch/shard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "batch/source_paths.hpp"
#include "platform/utf8_path.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> path_texts(std::span<const SourceFile> files) {
    return testing::path_texts(source_paths(files));
}

TEST(ParseShard, ReadsKOfNCountedFromZero) {
    // Leading zeros are allowed, and the highest K is N - 1, as in 99/100.
    const struct {
        const char* text;
        Shard shard;
    } cases[] = {{"0/1", {0, 1}}, {"0/4", {0, 4}}, {"3/4", {3, 4}}, {"007/10", {7, 10}}, {"99/100", {99, 100}}};
    for (const auto& c : cases) {
        const auto parsed = parse_shard(c.text);
        // The assertion must come before std::get, which throws when the variant holds the other
        // type.
        ASSERT_TRUE(std::holds_alternative<Shard>(parsed)) << c.text;
        EXPECT_EQ(std::get<Shard>(parsed), c.shard) << c.text;
    }
}

TEST(ParseShard, SaysWhatIsWrongWithAnyOtherText) {
    const std::string form = "应写成 K/N，例如 0/4（K 从 0 数起）";
    // Three kinds of error are told apart. A total of 0 has its own message, since no range of
    // valid K could be named for it. Signs, spaces and a number too large to hold count as bad
    // form, and the message quotes the text exactly as given.
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"4/4", "分片序号超出范围：4/4（K 从 0 数起，共 4 片时应在 0 到 3 之间）"},
        {"7/3", "分片序号超出范围：7/3（K 从 0 数起，共 3 片时应在 0 到 2 之间）"},
        {"0/0", "分片总数不能为 0：0/0"},
        {"", "分片格式不正确：“” " + form},
        {"2", "分片格式不正确：“2” " + form},
        {"1/", "分片格式不正确：“1/” " + form},
        {"/4", "分片格式不正确：“/4” " + form},
        {"-1/4", "分片格式不正确：“-1/4” " + form},
        {"+1/4", "分片格式不正确：“+1/4” " + form},
        {" 1/4", "分片格式不正确：“ 1/4” " + form},
        {"1/4 ", "分片格式不正确：“1/4 ” " + form},
        {"1/2/4", "分片格式不正确：“1/2/4” " + form},
        {"a/4", "分片格式不正确：“a/4” " + form},
        {"1.0/4", "分片格式不正确：“1.0/4” " + form},
        {"1/99999999999999999999999", "分片格式不正确：“1/99999999999999999999999” " + form},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_shard(c.text);
        ASSERT_TRUE(std::holds_alternative<ShardError>(parsed)) << c.text;
        EXPECT_EQ(std::get<ShardError>(parsed).message, c.message);
    }
}

std::vector<SourceFile> listed(std::initializer_list<const char*> paths) {
    std::vector<fs::path> files;
    for (const char* path : paths) files.push_back(path_from_utf8(testing::system_spelling(path)));
    return files_added_directly(files);
}

// Paths whose component order differs from their plain text order ("a b.png" sorts before "a/"
// as text, after it by components).
const std::vector<SourceFile>& sample_files() {
    // Built once and shared by the tests, which copy it before changing the order.
    static const std::vector<SourceFile> files =
        listed({"/in/a b.png", "/in/a/x.png", "/in/a/y.png", "/in/b.png", "/in/c/1.png", "/in/c/2.png",
                "/in/c/10.png", "/in/d.png", "/in/e.png", "/in/f/g/h.png", "/in/z.png", "/in/中文.png",
                "/in/Z.png"});
    return files;
}

TEST(SharingOrder, IsComponentOrderWhateverTheOrderGiven) {
    std::vector<SourceFile> reversed = sample_files();
    std::reverse(reversed.begin(), reversed.end());
    std::vector<SourceFile> rotated = sample_files();
    std::rotate(rotated.begin(), rotated.begin() + 5, rotated.end());
    const std::vector<SourceFile> ordered = sharing_order(sample_files());
    const std::vector<std::string> ordered_texts = path_texts(ordered);
    EXPECT_EQ(path_texts(sharing_order(reversed)), ordered_texts);
    EXPECT_EQ(path_texts(sharing_order(rotated)), ordered_texts);
    EXPECT_EQ(path_texts(sharing_order(ordered)), ordered_texts) << "the order is a fixed point: every run deals the same";
    // Gives the place of a path in the sharing order, or 13, the size of the list, if the path is
    // not there.
    const auto at = [&](const char* path) {
        return std::find(ordered_texts.begin(), ordered_texts.end(), testing::system_spelling(path)) -
               ordered_texts.begin();
    };
    // The components compared are "a" and "a b.png", and the shorter one is a prefix of the other,
    // so it comes first. As plain text the space would sort before the slash and turn this round.
    EXPECT_LT(at("/in/a/y.png"), at("/in/a b.png")) << "a folder's files come where its name falls";
    // Names compare as text, not as numbers: "1" comes before "2", so 10.png precedes 2.png.
    EXPECT_LT(at("/in/c/10.png"), at("/in/c/2.png"));
}

// Every file falls to exactly one shard, shares differ in size by one at most, and each shard
// keeps the sharing order; N beyond the number of files leaves the last shards empty.
TEST(FilesOfShard, SharesAreDisjointCompleteAndEven) {
    for (size_t file_count : {0u, 1u, 5u, 13u}) {
        const std::vector<SourceFile> all(sample_files().begin(), sample_files().begin() + file_count);
        const std::vector<SourceFile> ordered = sharing_order(all);
        const std::vector<std::string> ordered_texts = path_texts(ordered);
        for (size_t count : {1u, 2u, 3u, 4u, 7u, 13u, 20u}) {
            SCOPED_TRACE(std::to_string(file_count) + " files in " + std::to_string(count) + " shards");
            // A multiset keeps repeats, so a file dealt to two shards makes the comparison with
            // the full list fail, just as a lost file does.
            std::multiset<std::string> dealt;
            size_t smallest = SIZE_MAX;
            size_t largest = 0;
            for (size_t index = 0; index < count; ++index) {
                const std::vector<std::string> share = path_texts(files_of_shard(ordered, {index, count}));
                // Sorted here means by place in the sharing order, not by the text of the path.
                EXPECT_TRUE(std::is_sorted(share.begin(), share.end(), [&](const auto& a, const auto& b) {
                    return std::find(ordered_texts.begin(), ordered_texts.end(), a) <
                           std::find(ordered_texts.begin(), ordered_texts.end(), b);
                }));
                dealt.insert(share.begin(), share.end());
                smallest = std::min(smallest, share.size());
                largest = std::max(largest, share.size());
                // With 5 files in 7 shards, shards 5 and 6 get nothing.
                if (index >= file_count) {
                    EXPECT_TRUE(share.empty());
                }
            }
            const std::vector<std::string> all_texts = path_texts(all);
            EXPECT_EQ(dealt, std::multiset<std::string>(all_texts.begin(), all_texts.end()));
            // For example, 13 files in 4 shards make shares of 4, 3, 3 and 3.
            EXPECT_LE(largest - smallest, 1u);
        }
    }
}

TEST(FilesOfShard, DealsTheFilesInTurn) {
    const std::vector<SourceFile> ordered = listed({"/0.png", "/1.png", "/2.png", "/3.png", "/4.png"});
    // Shard K takes places K, K + N, K + 2N and so on: with N = 2, shard 0 gets places 0, 2 and 4,
    // and shard 1 gets 1 and 3.
    EXPECT_EQ(path_texts(files_of_shard(ordered, {0, 2})), path_texts(listed({"/0.png", "/2.png", "/4.png"})));
    EXPECT_EQ(path_texts(files_of_shard(ordered, {1, 2})), path_texts(listed({"/1.png", "/3.png"})));
    EXPECT_EQ(path_texts(files_of_shard(ordered, {0, 1})), path_texts(ordered));
}

}  // namespace
}  // namespace vitrell::batch
