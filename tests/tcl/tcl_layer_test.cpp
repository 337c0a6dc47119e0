// The thin layer over the Tcl interpreter: values, commands, variables, traces, timers, wake-ups
// from other threads, lists.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/tk_test_support.hpp"
#include "ui/tcl/command.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/tcl/tcl_list.hpp"
#include "ui/tcl/thread_wakeup.hpp"
#include "ui/tcl/timer.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::tcl {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

// Gives each test its own interpreter plus two recorders on the Tcl side: a trap for text that
// gets executed by mistake, and a list of errors raised where no caller can catch them.
class TclLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        interp = testing::make_tk_interpreter();
        // A proc that records that it ran: nothing user-supplied may ever call it.
        interp->eval_script("set ::ran 0; proc boom {args} { set ::ran 1 }");
        // Tcl hands errors from event callbacks to bgerror. Collecting them lets a test search for
        // its message, and replaces the dialog that Tk would otherwise show.
        interp->eval_script("set ::bg_errors {}; proc bgerror {message} { lappend ::bg_errors $message }");
    }
    bool boom_ran() { return interp->eval_script("set ::ran").text() == "1"; }
    std::string bg_errors() { return interp->eval_script("set ::bg_errors").text(); }

    // As a fixture member it outlives the commands, variables and timers that are local to a test,
    // which refer to it.
    std::unique_ptr<Interpreter> interp;
};

// Texts that would run code, end a command or break a list if pasted into a script.
const std::vector<std::string> kHostileTexts = {
    "/tmp/{a}/b.png", "/tmp/[boom]/x.png", "/tmp/$ran/x.png", "/tmp/\"q\"/x.png",
    "/tmp/a;boom/x.png", "/tmp/{unbalanced/x.png", "/tmp/back\\slash/x.png", "/tmp/图片 文件/猫.png",
    "  leading and trailing  ", "",
};

TEST_F(TclLayerTest, UserTextPassesThroughCommandsVerbatimAndNeverRuns) {
    for (const std::string& text : kHostileTexts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(interp->call({"set", "::probe", text}).text(), text);
        EXPECT_EQ(interp->eval_script("set ::probe").text(), text);
        // The second element shows that an unbalanced brace or an empty text stays exactly one
        // element and does not swallow its neighbour.
        const TclObj list = TclObj::list({text, "second"});
        const std::vector<TclObj> elements = list.elements();
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_EQ(elements[0].text(), text);
    }
    // One check after the loop is enough, because nothing sets ::ran back to 0.
    EXPECT_FALSE(boom_ran());
}

TEST_F(TclLayerTest, FailingCallThrowsTclErrorWithTclsMessage) {
    try {
        interp->call({"no_such_command", "x"});
        // FAIL records the failure and returns from the test, so the handler below sees only what
        // the call threw.
        FAIL() << "no error";
    } catch (const TclError& error) {
        EXPECT_NE(std::string(error.what()).find("no_such_command"), std::string::npos);
    }
}

TEST_F(TclLayerTest, NumbersKeepTheirValue) {
    EXPECT_EQ(interp->call({"string", "cat", 42}).text(), "42");
    // 100 / 3 has no finite decimal form, so a conversion that kept only a few digits would miss
    // the narrow tolerance here.
    EXPECT_DOUBLE_EQ(std::stod(interp->call({"string", "cat", 100.0 / 3.0}).text()), 100.0 / 3.0);
}

TEST_F(TclLayerTest, CommandReceivesArgumentsVerbatimAndReturnsItsResult) {
    std::vector<std::string> received;
    Command command(*interp, "echo", [&](const std::vector<std::string>& args) {
        received = args;
        return "result:" + (args.empty() ? std::string() : args.front());
    });
    // rfind with position 0 is a starts-with test. The rest of the name is left open, so other
    // code has to ask name() for it.
    EXPECT_EQ(command.name().rfind("::vitrell::echo", 0), 0u);
    std::vector<TclObj> words = {command.name()};
    // The last text is empty, so this also shows that a trailing empty argument is not dropped.
    words.insert(words.end(), kHostileTexts.begin(), kHostileTexts.end());
    EXPECT_EQ(interp->call(words).text(), "result:" + kHostileTexts.front());
    EXPECT_EQ(received, kHostileTexts);
    EXPECT_FALSE(boom_ran());
}

TEST_F(TclLayerTest, ExceptionInCommandBecomesTclError) {
    Command failing(*interp, "failing", [] { throw std::runtime_error("炸了 [boom]"); });
    // catch returns 1 on an error and stores the message, so the script yields a list of the two.
    // The message contains [boom] to show that error text is not evaluated either.
    const std::string script = "list [catch {" + failing.name() + "} message] $message";
    EXPECT_EQ(interp->eval_script(script).elements()[0].text(), "1");
    EXPECT_EQ(interp->eval_script(script).elements()[1].text(), "炸了 [boom]");
    EXPECT_FALSE(boom_ran());
}

TEST_F(TclLayerTest, CommandLivesExactlyAsLongAsItsOwner) {
    std::string name;
    {
        Command command(*interp, "scoped", [] {});
        name = command.name();
        EXPECT_EQ(interp->call({"info", "commands", name}).text(), name);
        // The move hands over the Tcl command without deleting or renaming it. At the end of the
        // block both objects are destroyed, but only one still owns the command.
        Command moved = std::move(command);
        EXPECT_EQ(interp->call({"info", "commands", name}).text(), name);
    }
    EXPECT_EQ(interp->call({"info", "commands", name}).text(), "");
}

// The set grows as a panel is built; every command stays callable and all go with the set.
TEST_F(TclLayerTest, CommandSetKeepsEachCommandUntilTheSetGoes) {
    std::vector<std::string> names;
    // Sized once and never resized, because the callbacks keep a reference to it. Each captures
    // its own index by value.
    std::vector<int> calls(20, 0);
    {
        CommandSet commands(*interp);
        for (size_t i = 0; i < calls.size(); ++i) {
            // Both names are used ten times, so the set has to keep commands with equal names
            // apart. Even entries count calls, odd ones count arguments.
            names.push_back(i % 2 == 0 ? commands.add("plain", [&calls, i] { ++calls[i]; })
                                       : commands.add("with_args", [&calls, i](const std::vector<std::string>& args) {
                                             calls[i] += static_cast<int>(args.size());
                                             return std::string("ok");
                                         }));
        }
        // The calls start only after the last add, so they would expose an early command broken by
        // the growth of the set.
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(interp->call({names[i], "a", "b"}).text(), i % 2 == 0 ? "" : "ok") << i;
        }
    }
    // Each command was called once with two arguments, which gives 1 for the even entries and 2
    // for the odd ones.
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], i % 2 == 0 ? 1 : 2) << i;
    for (const std::string& name : names) EXPECT_EQ(interp->call({"info", "commands", name}).text(), "") << name;
}

TEST_F(TclLayerTest, CommandDeletedFromTclLeavesOwnerHarmless) {
    int calls = 0;
    auto command = std::make_unique<Command>(*interp, "renamed", [&] { ++calls; });
    // Renaming to the empty string is how Tcl deletes a command, here behind the owner's back.
    interp->call({"rename", command->name(), ""});
    EXPECT_EQ(interp->call({"info", "commands", command->name()}).text(), "");
    command.reset();  // must not delete anything twice
    EXPECT_EQ(calls, 0);
}

TEST_F(TclLayerTest, CommandMayDestroyItselfWhileRunning) {
    std::unique_ptr<Command> command;
    bool finished = false;
    command = std::make_unique<Command>(*interp, "self_destroying", [&] {
        // This destroys the Command whose callback is still running. The next line uses a captured
        // reference, so the callback itself has to stay alive until it returns.
        command.reset();
        finished = true;
    });
    // Copied first, because the pointer is null after the call.
    const std::string name = command->name();
    interp->call({name});
    EXPECT_TRUE(finished);
    EXPECT_EQ(command, nullptr);
    EXPECT_EQ(interp->call({"info", "commands", name}).text(), "");
}

TEST_F(TclLayerTest, VariableIsSharedWithBoundWidgetBothWays) {
    auto variable = std::make_unique<Variable>(*interp, "text_var", "start");
    // The entry is tied to the Tcl variable by name, so a change on either side has to show on the
    // other.
    interp->call({"ttk::entry", ".entry", "-textvariable", variable->name()});
    EXPECT_EQ(interp->call({".entry", "get"}).text(), "start");

    variable->set("/tmp/{x} [boom] $y");
    EXPECT_EQ(interp->call({".entry", "get"}).text(), "/tmp/{x} [boom] $y");

    interp->call({".entry", "delete", 0, "end"});
    interp->call({".entry", "insert", 0, "typed 文字"});
    EXPECT_EQ(variable->get(), "typed 文字");

    const std::string name = variable->name();
    // The entry still exists at this point, and the variable has to disappear all the same.
    variable.reset();
    EXPECT_EQ(interp->call({"info", "exists", name}).text(), "0");
    EXPECT_FALSE(boom_ran());
}

TEST_F(TclLayerTest, WriteTraceRunsOnEveryWriteUntilDestroyed) {
    Variable variable(*interp, "traced", "0");
    std::vector<std::string> seen;
    // The callback reads the variable itself, so the recorded values also show that the trace runs
    // after the new value is stored.
    auto trace = std::make_unique<WriteTrace>(*interp, variable, [&] { seen.push_back(variable.get()); });
    variable.set("a");
    // A write from plain Tcl has to fire the trace as well, not just one made through set().
    interp->call({"set", variable.name(), "b"});
    trace.reset();
    variable.set("c");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(TclLayerTest, FailingWriteTraceReportsAsTclError) {
    Variable variable(*interp, "guarded", "0");
    // Tcl makes a write fail when its trace fails, so the exception comes back out of set() as a
    // TclError.
    WriteTrace trace(*interp, variable, [] { throw std::runtime_error("refused"); });
    try {
        variable.set("x");
        FAIL() << "no error";
    } catch (const TclError& error) {
        EXPECT_NE(std::string(error.what()).find("refused"), std::string::npos);
    }
}

TEST_F(TclLayerTest, TimerFiresOnceAfterItsDelay) {
    int fired = 0;
    Timer timer(*interp, 20ms, [&] { ++fired; });
    EXPECT_TRUE(timer.pending());
    EXPECT_EQ(fired, 0);
    ASSERT_TRUE(pump_until([&] { return fired > 0; }));
    EXPECT_FALSE(timer.pending());
    // Keeps the event loop running for another 60 ms, three times the delay, so that a timer that
    // repeated would push the count above 1.
    interp->call({"after", 60, "set ::waited 1"});
    interp->call({"vwait", "::waited"});
    EXPECT_EQ(fired, 1);
}

TEST_F(TclLayerTest, DestroyedTimerAndIdleCallbackNeverRun) {
    bool ran = false;
    {
        // Both objects die before the event loop runs. The timer would be due long before the 30
        // ms wait ends, and the update afterwards gives idle calls their chance.
        Timer timer(*interp, 1ms, [&] { ran = true; });
        IdleCallback idle(*interp, [&] { ran = true; });
    }
    interp->call({"after", 30, "set ::waited 1"});
    interp->call({"vwait", "::waited"});
    interp->update();
    EXPECT_FALSE(ran);
}

TEST_F(TclLayerTest, TimerCallbackMayRearmItsOwnTimer) {
    Timer timer;
    int fired = 0;
    // A named std::function captured by reference, so that the callback can pass itself on to the
    // next timer.
    std::function<void()> tick = [&] {
        // The assignment replaces the timer whose callback is running. Runs 1 and 2 rearm it and
        // run 3 does not, which leaves nothing pending.
        if (++fired < 3) timer = Timer(*interp, 1ms, tick);
    };
    timer = Timer(*interp, 1ms, tick);
    ASSERT_TRUE(pump_until([&] { return fired == 3 && !timer.pending(); }));
}

TEST_F(TclLayerTest, FailingScheduledCallbackGoesToBackgroundErrorReport) {
    Timer timer(*interp, 1ms, [] { throw std::runtime_error("timer failed"); });
    IdleCallback idle(*interp, [] { throw std::runtime_error("idle failed"); });
    // Errors are reported from the event loop, so the test pumps until both messages have arrived,
    // in whichever order.
    ASSERT_TRUE(pump_until([&] {
        const std::string errors = bg_errors();
        return errors.find("timer failed") != std::string::npos &&
               errors.find("idle failed") != std::string::npos;
    }));
}

TEST_F(TclLayerTest, IdleCallbackRunsWhenTheLoopIsIdle) {
    bool ran = false;
    IdleCallback idle(*interp, [&] { ran = true; });
    EXPECT_TRUE(idle.pending());
    interp->update();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(idle.pending());
}

TEST_F(TclLayerTest, UseFromAnotherThreadIsRefused) {
    Variable variable(*interp, "owned", "x");
    std::string failure;
    std::thread other([&] {
        try {
            variable.get();
        } catch (const std::logic_error& error) {
            // Written on the other thread and read only after join, so the string needs no lock.
            // An exception of another type would escape the thread and end the process.
            failure = error.what();
        }
    });
    other.join();
    EXPECT_FALSE(failure.empty());
}

// Runs `act` on a thread of its own and waits for it.
void on_another_thread(const std::function<void()>& act) { std::thread(act).join(); }

TEST_F(TclLayerTest, WakeUpFromAnotherThreadRunsOnTheInterpretersThread) {
    const std::thread::id own = std::this_thread::get_id();
    // Empty until the callback has run, which doubles as the condition to wait for.
    std::optional<std::thread::id> ran_on;
    ThreadWakeup wakeup(*interp, [&] { ran_on = std::this_thread::get_id(); });
    const std::function<void()> signal = wakeup.signaller();
    on_another_thread(signal);
    ASSERT_TRUE(pump_until([&] { return ran_on.has_value(); }));
    EXPECT_EQ(*ran_on, own);
}

TEST_F(TclLayerTest, SignalsBeforeTheWakeUpRunsShareOneRun) {
    int runs = 0;
    ThreadWakeup wakeup(*interp, [&] { ++runs; });
    // The event loop does not run until this thread has finished, so the 100 signals all fall
    // before the first run.
    on_another_thread([&] {
        for (int i = 0; i < 100; ++i) wakeup.signal();
    });
    ASSERT_TRUE(pump_until([&] { return runs > 0; }));
    // Gives a surplus run that is still queued the chance to show up before the count is checked.
    interp->update();
    EXPECT_EQ(runs, 1);
    // Once it has run, the next signal wakes it again.
    on_another_thread([&] { wakeup.signal(); });
    ASSERT_TRUE(pump_until([&] { return runs == 2; }));
    interp->update();
    EXPECT_EQ(runs, 2);
}

TEST_F(TclLayerTest, ASignalWhileTheWakeUpRunsWakesItAgain) {
    int runs = 0;
    std::optional<ThreadWakeup> wakeup;
    wakeup.emplace(*interp, [&] {
        // A signal given during a run must count as a new one. If it were merged into the run in
        // progress, the second run would never come.
        if (++runs == 1) wakeup->signal();
    });
    wakeup->signal();
    ASSERT_TRUE(pump_until([&] { return runs == 2; }));
    interp->update();
    EXPECT_EQ(runs, 2);
}

TEST_F(TclLayerTest, NoWakeUpRunsAfterItsOwnerIsGone) {
    bool ran = false;
    std::function<void()> signal;
    {
        // The owner goes away with a wake-up still queued, and the signaller copied out of it
        // lives on. Neither may reach the callback.
        ThreadWakeup wakeup(*interp, [&] { ran = true; });
        signal = wakeup.signaller();
        on_another_thread(signal);  // queued, not yet run
    }
    interp->update();
    on_another_thread(signal);  // outlives the owner, and does nothing
    interp->update();
    EXPECT_FALSE(ran);
}

TEST_F(TclLayerTest, WakeUpMayEndItsOwner) {
    int runs = 0;
    std::optional<ThreadWakeup> wakeup;
    wakeup.emplace(*interp, [&] {
        ++runs;
        // Destroys the object whose callback is running, so nothing in the callback may use it
        // after this line.
        wakeup.reset();
    });
    // Taken beforehand, because the optional is empty once the callback has run.
    const std::function<void()> signal = wakeup->signaller();
    on_another_thread(signal);
    ASSERT_TRUE(pump_until([&] { return runs == 1; }));
    EXPECT_FALSE(wakeup.has_value());
    on_another_thread(signal);
    interp->update();
    EXPECT_EQ(runs, 1);
}

// Like data from a file, a wake-up waits for a full pass of the loop.
TEST_F(TclLayerTest, WakeUpWaitsOutAPassForIdleCallsOnly) {
    bool ran = false;
    ThreadWakeup wakeup(*interp, [&] { ran = true; });
    on_another_thread([&] { wakeup.signal(); });
    // This command runs idle handlers only, so the wake-up has to be queued as an event. Queued as
    // an idle call, it would already run here.
    interp->call({"update", "idletasks"});
    EXPECT_FALSE(ran);
    interp->update();
    EXPECT_TRUE(ran);
}

TEST_F(TclLayerTest, FailingWakeUpGoesToBackgroundErrorReport) {
    ThreadWakeup wakeup(*interp, [] { throw std::runtime_error("wake-up failed"); });
    on_another_thread([&] { wakeup.signal(); });
    // A wake-up has no caller to throw to, so its error must take the same route as that of a
    // timer.
    ASSERT_TRUE(pump_until([&] { return bg_errors().find("wake-up failed") != std::string::npos; }));
}

TEST(TclList, SplitsWithTclsOwnParser) {
    struct Case {
        std::string text;
        // nullopt means that the text is not a well-formed list, while an empty vector stands for
        // a valid list without elements.
        std::optional<std::vector<std::string>> expected;
    };
    const std::vector<Case> cases = {
        {"{C:/My Pictures/a.png} C:/b.png", std::vector<std::string>{"C:/My Pictures/a.png", "C:/b.png"}},
        {"", std::vector<std::string>{}},
        {"  ", std::vector<std::string>{}},
        {"a\\ b \"c d\"", std::vector<std::string>{"a b", "c d"}},
        {"/图片/猫.png", std::vector<std::string>{"/图片/猫.png"}},
        {"{C:/x/a.png", std::nullopt},
        {"\"open", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_list(c.text), c.expected);
    }
}

}  // namespace
}  // namespace vitrell::tcl
