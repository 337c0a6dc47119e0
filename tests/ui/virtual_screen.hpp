#pragma once
// An X server of its own (Xvfb) with one screen of a chosen size, for window tests that need a
// small screen. Tk keeps a display connection open until the program ends and ends the program
// when its server goes away, so each server lives until the test program exits.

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

// Points DISPLAY at `display` while it lives, so that Tk opens its windows there.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const std::string& display);
    ~ScopedDisplay();
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

private:
    bool had_display_ = false;
    std::string previous_;
};

}  // namespace vitrell::testing
