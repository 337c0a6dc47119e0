#pragma once
#ifndef _WIN32
// An X server of its own (Xvfb) with one screen of a chosen size, for window tests that need a
// small screen. Tk keeps a display connection open until the program ends and ends the program
// when its server goes away, so each server lives until the test program exits. X11 only.

#include <sys/types.h>

#include <string>

namespace vitrell::testing {

class VirtualScreen {
public:
    // The screen of this size, its server started on first use.
    static const VirtualScreen& of_size(int width, int height);

    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // The display name, as DISPLAY takes it (":N").
    const std::string& display() const { return display_; }

private:
    VirtualScreen(int width, int height);

    pid_t server_ = -1;
    std::string display_;
};

}  // namespace vitrell::testing

#endif
