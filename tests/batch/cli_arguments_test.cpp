// vitrell-cli's command line as it is parsed: the matte refinements' options.

#include "app/cli_arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace vitrell::cli {
namespace {

ParsedArguments parsed(std::vector<std::string> arguments) {
    arguments.push_back("a.png");
    return parse_arguments(arguments);
}

TEST(CliArguments, ReadTheRefinementsWhereverTheyStand) {
    const struct {
        std::vector<std::string> arguments;
        MatteRefinements expected;
    } cases[] = {
        {{}, {EdgeMode::hard, false, false}},
        {{"--edges", "soft"}, {EdgeMode::soft, false, false}},
        {{"--edges=soft", "--edges", "hard"}, {EdgeMode::hard, false, false}},
        {{"--holes"}, {EdgeMode::hard, true, false}},
        {{"--uneven"}, {EdgeMode::hard, false, true}},
        {{"--uneven", "--mode", "white", "--edges=soft", "--holes"}, {EdgeMode::soft, true, true}},
        {{"--", "--holes"}, {EdgeMode::hard, false, false}},  // a path after the options' end
    };
    for (const auto& c : cases) {
        const ParsedArguments result = parsed(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CliRequest>(result)) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(std::get<CliRequest>(result).refinements, c.expected) << ::testing::PrintToString(c.arguments);
    }
}

TEST(CliArguments, RefuseAnEdgeWordThatNamesNone) {
    for (const char* word : {"Soft", "smooth", "", "柔和（去色边）"}) {
        const ParsedArguments result = parsed({"--edges", word});
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << word;
        EXPECT_EQ(std::get<UsageError>(result).message, "未知的边缘方式：" + std::string(word) + "（可选 hard、soft）");
    }
}

}  // namespace
}  // namespace vitrell::cli
