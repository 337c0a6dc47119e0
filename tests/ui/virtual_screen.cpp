/*
 * Starts an Xvfb process for each screen size asked for and gives its display name to the tests.
 * of_size looks the size up in a static map and builds the server on a miss, so later calls for
 * that size share it. The constructor waits on a pipe until the server reports its display number;
 * the destructor, run as the map goes at program exit, ends the process and reaps it.
 */
#include "virtual_screen.hpp"

#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

extern char** environ;

namespace vitrell::testing {

const VirtualScreen& VirtualScreen::of_size(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<VirtualScreen>> screens;
    std::unique_ptr<VirtualScreen>& screen = screens[{width, height}];
    // If the constructor throws, the map keeps an empty entry, and the next call for this size
    // tries again.
    if (!screen) screen.reset(new VirtualScreen(width, height));
    return *screen;
}

// The server picks a free display number itself and writes it to the pipe once it takes clients.
VirtualScreen::VirtualScreen(int width, int height) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end reaches the server as descriptor 3, without the close-on-exec mark.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-screen", "0",
                                      std::to_string(width) + "x" + std::to_string(height) + "x24",
                                      "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its own write end before reading: while it stayed open, a server that
    // died without a word would leave read waiting for an end of file.
    close(ready[1]);
    std::string number;
    char c = 0;
    ssize_t got = 0;
    while (spawned == 0 && (got = read(ready[0], &c, 1)) != 0 && c != '\n') {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        number.push_back(c);
    }
    close(ready[0]);
    if (spawned != 0 || number.empty()) {
        if (spawned == 0) waitpid(server_, nullptr, 0);
        server_ = -1;
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
}

VirtualScreen::~VirtualScreen() {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
}

}  // namespace vitrell::testing

#endif
