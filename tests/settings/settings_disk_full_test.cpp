// Saving the settings onto a full disk: the earlier file stays whole and nothing is left beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "settings/app_config.hpp"
#include "support/file_contents.hpp"
#include "support/small_file_system.hpp"

namespace vitrell {
namespace {

namespace fs = std::filesystem;

TEST(AppConfigSave, AFullDiskKeepsTheEarlierFileWhole) {
    std::string why_not;
    const auto disk = testing::SmallFileSystem::mount(64 * 1024, why_not);
    if (!disk) GTEST_SKIP() << why_not;
    const fs::path file = disk->path() / "settings.json";
    AppConfig earlier;
    earlier.mode = "去白底";
    earlier.save_to(file);
    const std::string earlier_bytes = testing::read_file_bytes(file);
    ASSERT_NE(earlier_bytes.find("去白底"), std::string::npos);
    disk->fill_up();

    AppConfig later;
    later.custom_color = "#" + std::string(8000, 'A');  // more than a full disk can take
    later.save_to(file);
    EXPECT_EQ(testing::read_file_bytes(file), earlier_bytes);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk->path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "settings.json"}));
}

}  // namespace
}  // namespace vitrell
