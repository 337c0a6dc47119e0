// Where the settings are kept: beside the program while its folder takes files, otherwise in the
// user's own settings folder; and the folder the system names for them.

#include "settings/settings_location.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/system/user_config_folder.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(SettingsLocation, BesideTheProgramWhileItsFolderTakesFilesElseInTheUsersFolder) {
    TempDir dir;
    testing::write_file(dir / "a_file", "in the way");
    const fs::path user = dir / "user" / "vitrell";
    const fs::path writable = dir / "settings.json";
    // A folder that is a file takes no files, whoever asks (root included).
    const fs::path unwritable = dir / "a_file" / "settings.json";

    const SettingsLocation beside = settings_location(writable, user);
    EXPECT_EQ(beside.file, writable);
    EXPECT_FALSE(beside.in_user_folder);

    const SettingsLocation fallback = settings_location(unwritable, user);
    EXPECT_EQ(fallback.file, user / "settings.json");
    EXPECT_TRUE(fallback.in_user_folder);
    EXPECT_EQ(settings_location(unwritable, std::nullopt).file, unwritable) << "nowhere better to go";

    // Until the user's folder holds a file, the one beside the program is read (an installation's defaults).
    EXPECT_EQ(settings_to_load(fallback, unwritable), unwritable);
    fs::create_directories(user);
    testing::write_file(user / "settings.json", "{}");
    EXPECT_EQ(settings_to_load(fallback, unwritable), user / "settings.json");
    EXPECT_EQ(settings_to_load(beside, writable), writable);
}

TEST(SettingsLocation, ProbingAWritableFolderLeavesItAsItWas) {
    TempDir dir;
    testing::write_file(dir / "settings.json", "{}");
    (void)settings_location(dir / "settings.json", dir / "user");
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) entries.push_back(entry.path());
    EXPECT_EQ(entries, std::vector<fs::path>{dir / "settings.json"});
}

#ifndef _WIN32
TEST(UserConfigFolder, FollowsTheBaseDirectoryRules) {
    const struct {
        const char* config_home;
        const char* home;
        std::optional<fs::path> folder;
    } cases[] = {
        {"/x/config", "/home/u", fs::path("/x/config/vitrell")},
        {"", "/home/u", fs::path("/home/u/.config/vitrell")},
        {"relative/config", "/home/u", fs::path("/home/u/.config/vitrell")},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config_home);
        const testing::ScopedEnvironmentVariable config_home("XDG_CONFIG_HOME", c.config_home);
        const testing::ScopedEnvironmentVariable home("HOME", c.home);
        EXPECT_EQ(platform::user_config_folder(), c.folder);
    }
}
#else
TEST(UserConfigFolder, IsVitrellInTheRoamingApplicationData) {
    const testing::ScopedEnvironmentVariable app_data("APPDATA", "C:\\Users\\u\\AppData\\Roaming");
    EXPECT_EQ(platform::user_config_folder(), fs::path("C:\\Users\\u\\AppData\\Roaming\\Vitrell"));
}
#endif

}  // namespace
}  // namespace vitrell
