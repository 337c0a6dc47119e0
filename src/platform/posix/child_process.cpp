/*
 * Runs a program to its end while capturing its two output streams, or starts one and hands it to
 * the reaper without waiting. A captured run makes its pipes and spawn settings first, puts the
 * started child under an owner, closes the parent's write ends and then drains both pipes before
 * asking for the exit status. One deadline, fixed at the start, covers the draining and the wait
 * together. When it passes, the child's process group is killed, and what was read until then is
 * still returned.
 */
#include "platform/system/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/posix/child_reaper.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/system/deadline.hpp"
#include "platform/system_failure.hpp"
#include "text/utf8.hpp"

extern char** environ;

namespace vitrell::platform {

namespace fs = std::filesystem;

namespace {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

Pipe make_pipe() {
    int ends[2];
    // The flag keeps these descriptors out of every program started meanwhile; one that inherited
    // a write end would hold the pipe open. The copies made by dup2 in the child do not carry the
    // flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw system_failure("pipe", last_system_error());
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

class SpawnSetup {
public:
    SpawnSetup(int output_fd, int error_fd) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        // A child that reads its input meets end of file at once instead of waiting on the host's
        // terminal.
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, output_fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, error_fd, STDERR_FILENO);
        // Its own process group, so that a kill at the time limit also reaches what it started;
        // an unblocked signal mask and default SIGPIPE, whatever the host process set.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        // Group 0 means a new group numbered like the child's pid, which is what kill_and_reap()
        // relies on when it signals -pid_.
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The program's name and its arguments as the exec family takes them.
class ArgumentVector {
public:
    ArgumentVector(const fs::path& program, const std::vector<std::string>& arguments) : words_{program.native()} {
        words_.insert(words_.end(), arguments.begin(), arguments.end());
        // Pointers are taken only once every word is in place: growing words_ would move the
        // strings and leave them dangling.
        for (std::string& word : words_) pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    [[nodiscard]] char* const* get() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;  // into words_, which no longer changes
};

// A normal exit gives its own code, and a death by signal gives 128 plus the signal number as
// shells do: SIGKILL (9) becomes 137.
int decoded_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Owns a started child until it has been reaped; a child still running when its owner leaves
// (time limit, or a failure while reading) is killed with its process group first.
class RunningChild {
public:
    explicit RunningChild(pid_t pid) : pid_(pid) {}
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    ~RunningChild() {
        if (!reaped_) kill_and_reap();
    }

    // The exit status once the child has ended, polling until the deadline.
    std::optional<int> wait_until(Clock::time_point deadline) {
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            int status = 0;
            const pid_t result = ::waitpid(pid_, &status, WNOHANG);
            if (result == pid_) {
                reaped_ = true;
                return decoded_status(status);
            }
            if (result < 0 && errno != EINTR) {
                reaped_ = true;  // nothing left to reap (someone else did)
                return -1;
            }
            // Checked after waitpid, so a child that has already ended is still collected when the
            // deadline has just passed.
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::min(pause, time_left(deadline)));
            // The pauses grow 1, 2, 4, 8, 16, 32 and then stay at 50 ms: a short run is noticed
            // quickly, a long one costs few wake-ups.
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }

    // The signal goes out before the wait, while the unreaped child still keeps its pid from being
    // reused. Setting reaped_ stops the destructor from signalling that number again.
    void kill_and_reap() {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }

private:
    pid_t pid_;
    bool reaped_ = false;
};

// Reads both pipes as data arrives until both are closed; false when the deadline came first.
bool drain_until_closed(UniqueFd& output, UniqueFd& error, std::string& output_bytes, std::string& error_bytes,
                        Clock::time_point deadline) {
    char buffer[65536];
    for (;;) {
        // A closed end has a negative descriptor, which poll skips, so the other pipe is still
        // watched alone.
        pollfd watched[2] = {{output.get(), POLLIN, 0}, {error.get(), POLLIN, 0}};
        if (watched[0].fd < 0 && watched[1].fd < 0) return true;
        const std::chrono::milliseconds left = time_left(deadline);
        if (left.count() == 0) return false;
        // The cap keeps the cast within int; with 90 s left, poll waits at most 60 s and the loop
        // then works out the rest.
        const int ready = ::poll(watched, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw system_failure("poll", last_system_error());
        }
        UniqueFd* ends[2] = {&output, &error};
        std::string* sinks[2] = {&output_bytes, &error_bytes};
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, since a hang-up may be reported without POLLIN; the read
            // then returns 0 and the end is closed.
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            const ssize_t count = ::read(watched[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
                ends[i]->reset();
            }
        }
    }
}

}  // namespace

ChildOutcome run_child_process(const fs::path& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds time_limit) {
    const Clock::time_point deadline = Clock::now() + time_limit;
    Pipe output = make_pipe();
    Pipe error = make_pipe();
    SpawnSetup setup(output.write_end.get(), error.write_end.get());

    const ArgumentVector argv(program, arguments);
    pid_t pid = 0;
    const int spawn_error =
        ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.get(), environ);
    if (spawn_error != 0) throw system_failure(program, std::error_code(spawn_error, std::generic_category()));
    // Owned from here on, so an exception while draining still kills and reaps the child.
    RunningChild child(pid);
    // While the parent held a write end, the pipes would never report end of file and draining
    // would last until the deadline.
    output.write_end.reset();
    error.write_end.reset();

    ChildOutcome outcome;
    std::string output_bytes, error_bytes;
    std::optional<int> status;
    // Closed pipes do not prove that the child has ended, hence the separate wait. A descendant
    // that keeps a pipe open uses up the time limit even if the child itself has exited.
    if (drain_until_closed(output.read_end, error.read_end, output_bytes, error_bytes, deadline)) {
        status = child.wait_until(deadline);
    }
    if (status) {
        outcome.exit_status = *status;
    } else {
        child.kill_and_reap();
        outcome.timed_out = true;
    }
    // Converted only when complete, because a multi-byte character may be split between two reads.
    outcome.standard_output = text::valid_utf8(output_bytes);
    outcome.standard_error = text::valid_utf8(error_bytes);
    return outcome;
}

void start_child_process(const fs::path& program, const std::vector<std::string>& arguments) {
    const ArgumentVector argv(program, arguments);
    pid_t pid = 0;
    // Unlike posix_spawn above, this looks a name without a slash up in PATH. With no actions or
    // attributes, the child shares this process's standard streams and process group.
    const int spawn_error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.get(), environ);
    if (spawn_error != 0) throw system_failure(program, std::error_code(spawn_error, std::generic_category()));
    reap_when_ended(pid);
}

}  // namespace vitrell::platform
