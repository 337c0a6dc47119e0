/*
 * Runs real programs to check two ways of starting a child. run_child_process waits and hands back
 * a ChildOutcome with the exit status, both output streams and whether the time limit passed; most
 * of its tests reach it through run_shell. start_child_process returns while the child is still
 * running, so its tests have the child leave a file or folder behind, poll for that with
 * eventually or recorded_lines, and read /proc to tell a running process from a collected one. A
 * program that cannot be started is expected to surface from either call as a std::runtime_error.
 */
#include "platform/system/child_process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/utf8_path.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ChildOutcome;
using platform::run_child_process;
using platform::start_child_process;

// The generous default keeps a slow machine from turning an ordinary test into a timeout; tests
// about the limit itself pass 300ms instead.
ChildOutcome run_shell(const std::string& script, std::chrono::milliseconds limit = 30s) {
    return run_child_process("/bin/sh", {"-c", script}, limit);
}

TEST(ChildProcess, ReportsExitStatusAndKeepsTheStreamsApart) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    struct Case {
        const char* script;
        int status;
        const char* output;
        const char* error;
    };
    // A child ended by a signal is reported the way a shell does it, as 128 plus the signal
    // number, so kill -9 gives 137, and what it wrote before dying is kept. In the last case cat
    // and wc both read standard input: they must meet its end at once and count 0 bytes, or the
    // child would wait for input until the limit.
    const Case cases[] = {
        {"printf out; printf err >&2", 0, "out", "err"},
        {"printf 'line 1\\nline 2\\n'; exit 3", 3, "line 1\nline 2\n", ""},
        {"printf warn >&2; kill -9 $$", 128 + 9, "", "warn"},
        {"cat; echo \"stdin gave $(wc -c)\"", 0, "stdin gave 0\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ChildOutcome outcome = run_shell(c.script);
        EXPECT_FALSE(outcome.timed_out);
        EXPECT_EQ(outcome.exit_status, c.status);
        EXPECT_EQ(outcome.standard_output, c.output);
        EXPECT_EQ(outcome.standard_error, c.error);
    }
}

TEST(ChildProcess, ArgumentsArriveVerbatimWithoutAShell) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    // The first argument is the format, and printf applies it again for each of the seven that
    // follow, so each comes back on its own bracketed line. The empty argument must still produce
    // "[]"; a dropped one would leave six lines.
    const std::vector<std::string> arguments = {"[%s]\n", "two words", "$HOME", "a;b|c", "*", "", "'\"", "图像.tif[0]"};
    const ChildOutcome outcome = run_child_process("/usr/bin/printf", arguments, 30s);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.standard_output, "[two words]\n[$HOME]\n[a;b|c]\n[*]\n[]\n['\"]\n[图像.tif[0]]\n");
}

// A pipe holds a limited amount, and a child writing to a full one stops until somebody reads.
// Reading standard output to its end before touching standard error would therefore hang here: the
// child is stuck in its first 3,000,000 error bytes and never gets to its output. The two error
// parts, 3,000,000 and 1,000,000 bytes, must arrive joined as 4,000,000.
TEST(ChildProcess, BothStreamsAreDrainedAtOnceSoNeitherCanBlockTheChild) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    // Far more than a pipe buffer on standard error before anything on standard output.
    const ChildOutcome outcome = run_shell(
        "head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 2000000 /dev/zero | tr '\\0' o; "
        "head -c 1000000 /dev/zero | tr '\\0' e >&2");
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.standard_output, std::string(2000000, 'o'));
    EXPECT_EQ(outcome.standard_error, std::string(4000000, 'e'));
}

TEST(ChildProcess, InvalidUtf8OutputIsReplaced) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    // \377 is a byte that never occurs in UTF-8, while \342\202 is the start of a three-byte
    // character cut short by the space. Each becomes one U+FFFD (EF BF BD), so the truncated pair
    // yields a single replacement, not one per byte.
    const ChildOutcome outcome = run_shell("printf 'ok \\377 \\342\\202 end'");
    EXPECT_EQ(outcome.standard_output, "ok \xEF\xBF\xBD \xEF\xBF\xBD end");
}

TEST(ChildProcess, AProgramThatCannotStartFailsWithTheSystemMessage) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    write_file(dir / "not-executable", "#!/bin/sh\n");
    struct Case {
        fs::path program;
        const char* message;
    };
    // A folder exists but cannot be executed, so the system refuses it with the same "Permission
    // denied" as a file without the execute bit.
    const Case cases[] = {
        {dir / "absent", "文件或文件夹不存在（No such file or directory）"},
        {dir / "not-executable", "没有权限（Permission denied）"},
        {dir.path(), "没有权限（Permission denied）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string());
        try {
            run_child_process(c.program, {}, 30s);
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.program.string() + ": " + c.message);
        }
    }
}

// A process that has ended is either gone or waits, as a zombie, for its parent to collect it.
bool still_running(const std::string& pid) {
    // The third field of this file is the state letter, and the loop leaves it in `field`: for
    // "812 (sleep) S ..." that is "S". Counting by blanks works for command names without a space,
    // such as sh and sleep. If the process has no entry the stream fails to open and the answer is
    // false.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string field;
    for (int i = 0; i < 3 && stat >> field; ++i) {
    }
    return stat && field != "Z" && field != "X";
}

// The sleeper is a grandchild that inherits the shell's output pipe, so killing the shell alone
// would leave both the sleeper and an open pipe behind. The final wait keeps the shell alive past
// the 300ms, and what was printed before the limit must still be in the outcome.
TEST(ChildProcess, AChildPastTheTimeLimitIsKilledWithWhatItStarted) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    const fs::path pid_file = dir / "pid";
    // The shell starts a sleeper of its own and writes its id where the test can see it.
    const ChildOutcome outcome =
        run_shell("sleep 60 & echo $! > '" + pid_file.string() + "'; printf partial; wait", 300ms);
    EXPECT_TRUE(outcome.timed_out);
    EXPECT_EQ(outcome.standard_output, "partial");
    std::string grandchild;
    std::ifstream(pid_file) >> grandchild;
    // With an empty id the path would become /proc//stat, the system-wide statistics file, and
    // still_running would answer from that instead of from a process.
    ASSERT_FALSE(grandchild.empty());
    // SIGKILL is delivered before kill() returns, but the kernel may need a moment to finish the exit.
    for (int i = 0; i < 200 && still_running(grandchild); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(still_running(grandchild));
}

// Both pipes report their end almost immediately here, although the process lives on. The end of
// the output must not be taken for the end of the child: the limit has to cover the wait for its
// exit too.
TEST(ChildProcess, AChildThatClosesItsStreamsButKeepsRunningStillTimesOut) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    const ChildOutcome outcome = run_shell("exec >&- 2>&-; sleep 60", 300ms);
    EXPECT_TRUE(outcome.timed_out);
}

// Waits, for at most half a minute, until `condition` holds; true when it did.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One more look after the last sleep, so that a condition met during those final 10ms still
    // counts.
    return condition();
}

// A process that has been collected has no entry left at all, not even a zombie's.
bool collected(const std::string& pid) { return !fs::exists("/proc/" + pid); }

// The lines a started script wrote to `record` (renamed into place whole), once it has.
std::vector<std::string> recorded_lines(const fs::path& record) {
    // An empty result means the record never appeared; callers assert the number of lines before
    // they index into them.
    if (!eventually([&] { return fs::exists(record); })) return {};
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Writes its process id and arguments to "<folder>/record", then runs until "<folder>/stop" exists
// (half a minute at most).
const char* const RECORD_THEN_WAIT_FOR_STOP =
    "cd \"$0\" && printf '%s\\n' \"$$\" \"$@\" > record.part && mv record.part record && "
    "i=0; while [ ! -e stop ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done";

TEST(StartedChildProcess, ReturnsAtOnceAndEachChildIsCollectedWhenItEndsInAnyOrder) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    const std::vector<std::string> arguments = {"two words", "$HOME", "a;b|c", "", "图像.tif[0]"};
    std::vector<fs::path> folders;
    std::vector<std::string> pids;
    for (const char* name : {"first", "second", "third"}) {
        folders.push_back(dir / name);
        fs::create_directory(folders.back());
        // With sh -c, the word after the script becomes $0 and the rest become "$@". The folder
        // therefore serves as $0, and the arguments under test follow it untouched.
        std::vector<std::string> words = {"-c", RECORD_THEN_WAIT_FOR_STOP, folders.back().string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        start_child_process("/bin/sh", words);
    }
    for (const fs::path& folder : folders) {
        const std::vector<std::string> lines = recorded_lines(folder / "record");
        // The process id plus five arguments make six lines. The empty argument counts as a line
        // of its own, and the check also guards the begin() + 1 below.
        ASSERT_EQ(lines.size(), 1 + arguments.size()) << folder;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), arguments);
        pids.push_back(lines.front());
        // No stop file exists yet, so the child must still be in its waiting loop. Had the start
        // waited for it, the child would have run out its half minute and ended by now.
        EXPECT_TRUE(still_running(pids.back())) << "the start waited for " << folder;
    }

    // The one started last ends first: it is collected while the others still run.
    write_file(folders[2] / "stop", "");
    EXPECT_TRUE(eventually([&] { return collected(pids[2]); })) << "child " << pids[2] << " left uncollected";
    EXPECT_TRUE(still_running(pids[0]));
    EXPECT_TRUE(still_running(pids[1]));
    for (const fs::path& folder : {folders[0], folders[1]}) write_file(folder / "stop", "");
    for (const std::string& pid : {pids[0], pids[1]}) {
        EXPECT_TRUE(eventually([&] { return collected(pid); })) << "child " << pid << " left uncollected";
    }
}

TEST(StartedChildProcess, ANameWithoutAFolderIsLookedUpOnThePath) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    const fs::path record = dir / "record";
    write_script(dir / "bin/recorder",
                 "printf '%s\\n' \"$$\" \"$#\" \"$1\" > '" + record.string() + ".part' && mv '" + record.string() +
                     ".part' '" + record.string() + "'\n");
    // The test's folder comes first so that the bare name is found there; the system folders stay
    // on the path because the script itself needs mv.
    const ScopedEnvironmentVariable path("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
    start_child_process("recorder", {"$(id) 'x'"});

    const std::vector<std::string> lines = recorded_lines(record);
    ASSERT_EQ(lines.size(), 3u) << "the program never ran";
    // $# is 1, so the blank and the quotes did not split the argument, and the next line shows
    // that $(id) was not run.
    EXPECT_EQ(lines[1], "1");
    EXPECT_EQ(lines[2], "$(id) 'x'");
    EXPECT_TRUE(eventually([&] { return collected(lines[0]); })) << "child " << lines[0] << " left uncollected";
}

// The system's own programs, so that this runs where no script can: a folder made by a child.
TEST(StartedChildProcess, ASystemProgramFoundOnThePathRunsWithItsArguments) {
    TempDir dir;
    const fs::path made = dir / "made by the child";
#ifdef _WIN32
    // mkdir is a command built into cmd on Windows, not a program of its own, so cmd is what gets
    // looked up there.
    start_child_process("cmd", {"/c", "mkdir", path_to_utf8(made)});
#else
    start_child_process("mkdir", {path_to_utf8(made)});
#endif
    EXPECT_TRUE(eventually([&] { return fs::is_directory(made); })) << "the child never made " << made;
}

TEST(StartedChildProcess, ANameFoundNowhereOnThePathFailsWithTheSystemMessage) {
    TempDir dir;
    // The path holds nothing but an empty folder, so the outcome does not depend on what the
    // machine has installed.
    const ScopedEnvironmentVariable path("PATH", path_to_utf8(dir.path()));
#ifdef _WIN32
    const std::error_code not_found(2, std::system_category());  // ERROR_FILE_NOT_FOUND
#else
    const std::error_code not_found(ENOENT, std::generic_category());
#endif
    try {
        // The failure must come out of this very call, in the caller's thread, even though a
        // successful start does not wait for the child.
        start_child_process("vitrell-absent-program", {});
        ADD_FAILURE() << "started";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "vitrell-absent-program: 文件或文件夹不存在（" + not_found.message() + "）");
    }
}

TEST(StartedChildProcess, AProgramThatCannotStartFailsWithTheSystemMessage) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    write_file(dir / "bin/not-executable", "#!/bin/sh\n");
    const ScopedEnvironmentVariable path("PATH", (dir / "bin").string());
    struct Case {
        fs::path program;
        int error;
        std::string words;
    };
    // The first case is found through the path and the last by its full location, yet both must
    // report EACCES: a file that is present but not executable is not to be called missing. The
    // message repeats the program as it was passed, so the bare name stays bare.
    const Case cases[] = {
        {"not-executable", EACCES, "没有权限"},
        {dir / "absent", ENOENT, "文件或文件夹不存在"},
        {dir / "bin/not-executable", EACCES, "没有权限"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string());
        try {
            start_child_process(c.program, {});
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      c.program.string() + ": " + c.words + "（" + std::generic_category().message(c.error) + "）");
        }
    }
}

}  // namespace
}  // namespace vitrell::testing
