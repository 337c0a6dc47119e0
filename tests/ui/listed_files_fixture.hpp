#pragma once
// A window with a folder of the test's own to pick image files and folders from.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8_path.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"
#include "virtual_screen.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {

class ListedFilesTest : public WindowTest {
protected:
    // Creates the file (content does not matter until a run) and returns its resolved path.
    // `relative` is UTF-8 text.
    std::filesystem::path make_file(std::string_view relative) {
        write_file(temp / relative, "not really an image");
        return std::filesystem::canonical(temp / relative);
    }
    std::filesystem::path make_folder(std::string_view relative) {
        std::filesystem::create_directories(temp / relative);
        return std::filesystem::canonical(temp / relative);
    }
    static std::string text(const std::filesystem::path& path) { return path_to_utf8(path); }
    // Drop data naming `paths`, as a Tcl list.
    static std::string drop_data(const std::vector<std::filesystem::path>& paths) {
        std::vector<tcl::TclObj> items;
        for (const std::filesystem::path& path : paths) items.emplace_back(text(path));
        return tcl::TclObj::list(items).text();
    }
    void add_files(const std::vector<std::filesystem::path>& files) {
        answer_open_files(files);
        press(ADD_FILES_BUTTON);
    }
    void add_folder(const std::filesystem::path& folder) {
        answer_directory(text(folder));
        press(ADD_FOLDER_BUTTON);
    }
    void choose_output(const std::filesystem::path& folder) {
        answer_directory(text(folder));
        press(CHOOSE_OUTPUT_BUTTON);
    }

    TempDir temp;
};

// For tests that press keys. Every client of an X server shares one keyboard focus: on a screen of
// their own, the windows of tests running beside them cannot take it.
class ListedFilesKeyboardTest : public ListedFilesTest {
protected:
    void SetUp() override {
#ifndef _WIN32
        const ScopedEnvironmentVariable display("DISPLAY", VirtualScreen::of_size(1920, 1080).display());
#endif
        ListedFilesTest::SetUp();
    }
};

}  // namespace vitrell::testing
