#include "platform/posix/child_reaper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/unique_fd.hpp"
#include "platform/system_failure.hpp"

namespace vitrell::platform {

namespace {

// Without process descriptors (Linux before 5.3) an ended child is noticed at the next check.
constexpr int CHECK_WITHOUT_DESCRIPTOR_MS = 1000;

// Readable once `child` has ended; -1 where the system has no process descriptors. Called
// directly: Debian 12's C library declares its wrapper without C linkage for C++.
int ended_descriptor(pid_t child) { return static_cast<int>(::syscall(SYS_pidfd_open, child, 0)); }

struct Adopted {
    pid_t pid;
    UniqueFd ended;  // readable once the child has ended; empty without process descriptors
};

class ChildReaper {
public:
    ChildReaper() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw system_failure("pipe", last_system_error());
        wake_read_ = UniqueFd(ends[0]);
        wake_write_ = UniqueFd(ends[1]);
        thread_ = std::thread([this] { serve(); });
    }
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;
    ~ChildReaper() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        thread_.join();
    }

    void adopt(pid_t child) {
        {
            std::lock_guard lock(mutex_);
            adopted_.push_back({child, UniqueFd(ended_descriptor(child))});
        }
        wake();
    }

private:
    // A full pipe already holds a wake-up, so a write that would block is not needed.
    void wake() {
        const char byte = 0;
        while (::write(wake_write_.get(), &byte, 1) < 0 && errno == EINTR) {
        }
    }

    void serve() {
        std::vector<pollfd> watched;
        int timeout_ms = -1;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                std::erase_if(adopted_, [](const Adopted& child) { return collected(child.pid); });
                watched.assign(1, {wake_read_.get(), POLLIN, 0});
                timeout_ms = -1;
                for (const Adopted& child : adopted_) {
                    if (child.ended.get() >= 0) {
                        watched.push_back({child.ended.get(), POLLIN, 0});
                    } else {
                        timeout_ms = CHECK_WITHOUT_DESCRIPTOR_MS;
                    }
                }
            }
            // Descriptors stay open while watched: only this thread removes children.
            ::poll(watched.data(), watched.size(), timeout_ms);
            char drained[64];
            while (::read(wake_read_.get(), drained, sizeof drained) > 0) {
            }
        }
    }

    // Whether the child has ended and is collected now, or is not this process's to wait for.
    static bool collected(pid_t pid) {
        int status = 0;
        pid_t result = 0;
        do {
            result = ::waitpid(pid, &status, WNOHANG);
        } while (result < 0 && errno == EINTR);
        return result != 0;
    }

    UniqueFd wake_read_;
    UniqueFd wake_write_;
    std::mutex mutex_;
    std::vector<Adopted> adopted_;  // guarded by mutex_
    bool stopping_ = false;         // guarded by mutex_
    std::thread thread_;            // last: started once the rest exists
};

}  // namespace

void reap_when_ended(pid_t child) {
    // Ended, and its thread joined, when the program ends.
    static ChildReaper reaper;
    reaper.adopt(child);
}

}  // namespace vitrell::platform
