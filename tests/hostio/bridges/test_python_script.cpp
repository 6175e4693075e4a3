// The script host: the shared interpreter, loading, the call conversions and
// the failure lines, with scripts written into temporary directories.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "hostio/bridges/python_instance.h"
#include "hostio/bridges/python_script.h"
#include "runtime/run_files.h"
#include "script_dir.h"
#include "tests/support/process_clock.h"

namespace bridges_test {
namespace {

using KPX::PythonScript;

// The count is shared by the whole process. Tests that check it rely on earlier hosts having let
// go of the interpreter, which happens on unload or destruction.
int32_t pythonUsers() {
    return loom::PythonInstance::instance()->users;
}

// Both modules use the same names, value and get, and differ only in the number that init stores.
// With a shared namespace the later load would overwrite the earlier one and both calls would
// return 22.
TEST(PythonScript, TwoHostsShareOneInterpreterWithSeparateNamespaces) {
    ScriptDir dir;
    dir.writeModule(
        "first", "value = 0\ndef init():\n    global value\n    value = 11\ndef get():\n    return value\n");
    dir.writeModule(
        "second", "value = 0\ndef init():\n    global value\n    value = 22\ndef get():\n    return value\n");
    {
        PythonScript first;
        PythonScript second;
        first.load("test_bridge", dir.path(), "first", "first failed");
        second.load("test_bridge", dir.path(), "second", "second failed");
        ASSERT_TRUE(first.ready() && second.ready());
        EXPECT_EQ(pythonUsers(), 2);
        uint32_t a = 0;
        uint32_t b = 0;
        first.callInt("get", {}, &a);
        second.callInt("get", {}, &b);
        EXPECT_EQ(a, 11u);
        EXPECT_EQ(b, 22u);
    }
    // No unload is called: leaving the block destroyed both hosts, and that alone must bring the
    // count back to zero.
    EXPECT_EQ(pythonUsers(), 0);
}

// Each round loads the same module and calls bump once. A result of 2 in the second round would
// mean that module state outlived the interpreter. The saved main thread state marks the
// interpreter's life: set while a host is loaded, null after the last unload.
TEST(PythonScript, LastUnloadFinalisesAndTheNextLoadInitialisesAgain) {
    ScriptDir dir;
    dir.writeModule("counter",
                    "calls = 0\ndef init():\n    pass\ndef bump():\n    global calls\n    calls += 1\n"
                    "    return calls\n");
    for (int round = 0; round < 2; ++round) {
        PythonScript script;
        script.load("test_bridge", dir.path(), "counter", "failed");
        ASSERT_TRUE(script.ready());
        EXPECT_NE(loom::PythonInstance::instance()->mainThreadState, nullptr);
        uint32_t calls = 0;
        script.callInt("bump", {}, &calls);
        // A fresh interpreter: the module's state starts over.
        EXPECT_EQ(calls, 1u);
        script.unload();
        EXPECT_EQ(pythonUsers(), 0);
        EXPECT_EQ(loom::PythonInstance::instance()->mainThreadState, nullptr);
    }
}

// Two failures with different aftermaths. A missing file is noticed before the interpreter is
// taken, whereas a module with a syntax error has already taken it, so the count is 1 until that
// host is unloaded.
TEST(PythonScript, MissingFileOrFailedImportLeavesTheHostNotReadyAndSilent) {
    ScriptDir dir;
    dir.writeModule("broken", "def init(:\n");
    testing::internal::CaptureStdout();
    PythonScript missing;
    missing.load("test_bridge", dir.path(), "absent", "failed");
    PythonScript broken;
    broken.load("test_bridge", dir.path(), "broken", "failed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(missing.ready());
    EXPECT_FALSE(broken.ready());
    // The failed import leaves no module behind, although the host still counts as a user of the
    // interpreter.
    EXPECT_FALSE(broken.hasModule());
    EXPECT_EQ(pythonUsers(), 1);
    broken.unload();
    EXPECT_EQ(pythonUsers(), 0);
}

// The directory must reach sys.path as data and not be pasted into Python source. The script notes
// the last path entry during init, and matches compares its end with the awkward name. The
// backslash is escaped once for C++ and once more for Python there: four in the text below become
// two in the script and one in the string.
TEST(PythonScript, DirectoryNameIsAppendedToTheSearchPathVerbatim) {
    // Run as source, this name would create the directory "injected".
    ScriptDir dir("q\"); import os; os.mkdir(\"injected\"); (\" x\\y");
    dir.writeModule(
        "plain",
        "import sys\nseen = ''\ndef init():\n    global seen\n    seen = sys.path[-1]\n"
        "def matches(n):\n    return 1 if seen.endswith('q\"); import os; os.mkdir(\"injected\"); "
        "(\" x\\\\y') else 0\n");
    PythonScript script;
    script.load("test_bridge", dir.path(), "plain", "failed");
    ASSERT_TRUE(script.ready());
    uint32_t matches = 0;
    // The argument is unused; it is passed because matches is declared with one parameter.
    script.callInt("matches", {0}, &matches);
    EXPECT_EQ(matches, 1u);
    // The path is relative, as is the one in the mkdir call, so both refer to the working
    // directory.
    EXPECT_FALSE(std::filesystem::exists("injected"));
}

// The script directory is appended to the search path, so an ordinary import by name would find
// the decoy first and which would return 1. A result of 2 shows that the file the host checked is
// the one it ran.
TEST(PythonScript, TheCheckedFileRunsNotAModuleOfTheSameNameEarlierOnThePath) {
    ScriptDir decoys("decoys");
    ScriptDir dir;
    decoys.writeModule("bridge", "def init():\n    pass\ndef which():\n    return 1\n");
    dir.writeModule("bridge", "def init():\n    pass\ndef which():\n    return 2\n");
    // The interpreter reads the search path from the environment when it
    // starts, which the load below does (no other host holds it).
    ASSERT_EQ(pythonUsers(), 0);
    // Must come before the load, and is removed straight after it so that interpreters started by
    // later tests do not see the decoy directory.
    setenv("PYTHONPATH", decoys.path().c_str(), 1);
    PythonScript script;
    script.load("test_bridge", dir.path(), "bridge", "failed");
    unsetenv("PYTHONPATH");
    ASSERT_TRUE(script.ready());
    uint32_t which = 0;
    script.callInt("which", {}, &which);
    EXPECT_EQ(which, 2u);
}

// One Python expression with the value expected from callInt and from callSignedInt.
struct ConversionCase {
    const char* body;  // the function's return expression
    uint32_t unsignedResult;
    int32_t signedResult;
};

// Integers that do not fit are cut to their low 32 bits, so (1 << 32) + 7 gives 7 both ways. A
// negative number is an error for the unsigned call, which gives all ones and not the bit pattern
// of -5. All ones, or -1 when signed, is also the answer for a result that is no integer, so a
// caller cannot tell a genuine 0xFFFFFFFF from a failure.
TEST(PythonScript, ResultsConvertAsTheBridgesExpect) {
    const ConversionCase cases[] = {
        {"5", 5, 5},
        {"None", 0xFFFFFFFFu, -1},
        {"-5", 0xFFFFFFFFu, -5},
        {"(1 << 32) + 7", 7, 7},
        {"'text'", 0xFFFFFFFFu, -1},
        {"0xFFFFFFFF", 0xFFFFFFFFu, -1},
    };
    ScriptDir dir;
    std::string text = "def init():\n    pass\n";
    // Generates f0, f1 and so on, one for each case. Taking *args lets the same function serve
    // both kinds of call.
    for (size_t n = 0; n < std::size(cases); ++n)
        text += "def f" + std::to_string(n) + "(*args):\n    return " + cases[n].body + "\n";
    dir.writeModule("conversions", text);
    PythonScript script;
    script.load("test_bridge", dir.path(), "conversions", "failed");
    ASSERT_TRUE(script.ready());
    // Failed conversions print error lines, which are captured here to keep them out of the test
    // output and are not checked.
    testing::internal::CaptureStdout();
    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::string name = "f" + std::to_string(n);
        // No case expects 1, so a result that was never written fails the comparison.
        uint32_t unsignedValue = 1;
        int32_t signedValue = 1;
        script.callInt(name.c_str(), {1, 2}, &unsignedValue);
        script.callSignedInt(name.c_str(), 1, -2, &signedValue);
        EXPECT_EQ(unsignedValue, cases[n].unsignedResult) << cases[n].body;
        EXPECT_EQ(signedValue, cases[n].signedResult) << cases[n].body;
    }
    testing::internal::GetCapturedStdout();
}

// Checks the argument list itself: how many arguments arrive, in which order and as which Python
// type.
TEST(PythonScript, ArgumentsArriveAsTuplesOfTheirKinds) {
    ScriptDir dir;
    dir.writeModule("arguments",
                    "def init():\n    pass\n"
                    "def none():\n    return 1\n"
                    "def two(a, b):\n    return a * 1000 + b\n"
                    "def signed(a, b):\n    return a + b\n"
                    "def block(data, n):\n    return b'ok' if isinstance(data, bytearray) and data == "
                    "b'ab' and n == 2 else b'no'\n");
    PythonScript script;
    script.load("test_bridge", dir.path(), "arguments", "failed");
    uint32_t value = 0;
    script.callInt("none", {}, &value);
    EXPECT_EQ(value, 1u);
    script.callInt("two", {0xFFFFFFFFu, 7}, &value);
    // The product exceeds 32 bits and its low half is 4294966303. Had the first argument arrived
    // as -1, the sum would be -993, a negative result, and callInt would give 0xFFFFFFFF instead.
    EXPECT_EQ(value, (0xFFFFFFFFu * 1000ull + 7) & 0xFFFFFFFFu);
    int32_t signedValue = 0;
    script.callSignedInt("signed", 10, -15, &signedValue);
    EXPECT_EQ(signedValue, -5);
    const uint8_t data[] = {'a', 'b'};
    uint8_t answer[2] = {};
    // The script receives the data as a bytearray followed by the length, and answers ok only if
    // both are as expected. Both answers are two bytes long, so either fits the buffer exactly.
    script.callBytes("block", data, 2, answer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), 2), "ok");
}

// The buffer length passed by the caller is the limit: eight bytes are cut to four, while two or
// three are followed by zeros. Bytes, bytearray and memoryview are accepted; an integer counts as
// a failure and leaves a buffer full of zeros.
TEST(PythonScript, BytesResultsAreCopiedUpToTheLengthAndZeroFilled) {
    ScriptDir dir;
    dir.writeModule("blocks",
                    "def init():\n    pass\n"
                    "def short(n):\n    return b'ab'\n"
                    "def long(n):\n    return bytearray(b'abcdefgh')\n"
                    "def view(n):\n    return memoryview(b'xyz')\n"
                    "def other(n):\n    return 5\n"
                    "def echo(data, n):\n    return data\n");
    PythonScript script;
    script.load("test_bridge", dir.path(), "blocks", "failed");
    const struct {
        const char* function;
        // A std::string with an explicit length, as the expected bytes may contain zeros that
        // would end a C string early.
        std::string expected;
    } cases[] = {
        {"short", std::string("ab\0\0", 4)},
        {"long", "abcd"},
        {"view", std::string("xyz\0", 4)},
        {"other", std::string(4, '\0')},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        // Filled with 9 so that bytes the call should have zeroed, but left alone, are noticed.
        uint8_t buffer[4] = {9, 9, 9, 9};
        // With null data the function is called with the length alone, which is why most of the
        // functions above take a single parameter.
        script.callBytes(c.function, nullptr, 4, buffer);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), c.expected) << c.function;
    }
    testing::internal::GetCapturedStdout();
    const uint8_t data[] = {1, 2, 3, 4};
    uint8_t echoed[4] = {};
    script.callBytes("echo", data, 4, echoed);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(echoed), 4), std::string("\1\2\3\4", 4));
}

// Failures are counted by function name. The first of each is printed at once; the remainder is
// reported on unload as calls less one: 4 - 1 = 3 for none and 3 - 1 = 2 for rdRegs. A function
// that failed only once, like notCallable, gets no closing line.
TEST(PythonScript, EachFunctionsFailureIsPrintedOnceAndTheRestCountedAtTheEnd) {
    ScriptDir dir;
    dir.writeModule("sparse", "def init():\n    pass\nnotCallable = 3\ndef none():\n    return None\n");
    PythonScript script;
    script.load("test_bridge", dir.path(), "sparse", "failed");
    uint32_t value = 77;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int call = 0; call < 3; ++call) script.callInt("rdRegs", {1}, &value);
    script.callInt("notCallable", {}, &value);
    // A function that is missing or not callable was never run, so the caller's variable keeps its
    // old value.
    EXPECT_EQ(value, 77u);
    for (int call = 0; call < 4; ++call) script.callInt("none", {}, &value);
    // Here the function did run and its result could not be converted, so the variable is
    // overwritten with all ones.
    EXPECT_EQ(value, 0xFFFFFFFFu);
    const std::string atCalls = testing::internal::GetCapturedStdout();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(atCalls,
              "C :       [ERROR]\tPython function rdRegs failed\n"
              "C :       [ERROR]\tPython function notCallable failed\n"
              "C :       [ERROR]\tPython function none failed\n");
    // The conversion's error, once.
    const size_t first = shown.find("TypeError");
    ASSERT_NE(first, std::string::npos) << shown;
    // Four calls returned None, but the Python error text, like the line on standard output,
    // appears for the first one only.
    EXPECT_EQ(shown.find("TypeError", first + 1), std::string::npos) << shown;
    testing::internal::CaptureStdout();
    script.unload();
    // The lines are not in the order in which the functions first failed: none comes before
    // rdRegs.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "C :       [ERROR]\tPython function none: 3 more failures after the first (not shown)\n"
              "C :       [ERROR]\tPython function rdRegs: 2 more failures after the first (not shown)\n");
}

// The pending Python exception has to be printed and cleared after the failed call, or it would
// disturb the next one. The host's own line goes to standard output and Python's report to
// standard error, and the result is all ones as for a failed conversion.
TEST(PythonScript, RaisingFunctionPrintsTheErrorAndTheNextCallSucceeds) {
    ScriptDir dir;
    dir.writeModule("raising",
                    "def init():\n    pass\ndef bad():\n    raise ValueError('boom')\n"
                    "def good():\n    return 4\n");
    PythonScript script;
    script.load("test_bridge", dir.path(), "raising", "failed");
    uint32_t value = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    script.callInt("bad", {}, &value);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "C :       [ERROR]\tPython function bad failed\n");
    EXPECT_NE(shown.find("ValueError: boom"), std::string::npos) << shown;
    EXPECT_EQ(value, 0xFFFFFFFFu);
    script.callInt("good", {}, &value);
    EXPECT_EQ(value, 4u);
}

// A script's print and the program's own output share one writer.
TEST(PythonScript, WhatAScriptPrintsComesOutInOrderWithTheProgramsOutput) {
    ScriptDir dir;
    dir.writeModule(
        "printing",
        "import sys\ndef init():\n    pass\n"
        "def say():\n    print('script')\n    sys.stderr.write('script error\\n')\n    return 0\n");
    PythonScript script;
    script.load("test_bridge", dir.path(), "printing", "failed");
    ASSERT_TRUE(script.ready());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::printf("before\n");
    uint32_t value = 1;
    script.callInt("say", {}, &value);
    std::printf("after\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "before\nscript\nafter\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "script error\n");
    EXPECT_EQ(value, 0u);
}

// The join inside the call can return only once the second thread has run Python code, so the
// interpreter must be able to switch threads while the host is in a call. A host that prevented
// this would hang here and not fail.
TEST(PythonScript, ScriptThreadStartedAndJoinedWithinOneCall) {
    ScriptDir dir;
    dir.writeModule("threads",
                    "import threading\ndef init():\n    pass\n"
                    "def work():\n    out = []\n    t = threading.Thread(target=lambda: out.append(9))\n"
                    "    t.start()\n    t.join()\n    return out[0]\n");
    PythonScript script;
    script.load("test_bridge", dir.path(), "threads", "failed");
    uint32_t value = 0;
    script.callInt("work", {}, &value);
    EXPECT_EQ(value, 9u);
}

// A script that is there but cannot be read is named once, with `reason`,
// and counted as a failed read of the run; the bridge goes on without it,
// each access saying so.
void expectUnreadScript(const ScriptDir& dir, const std::string& module, const std::string& reason) {
    SCOPED_TRACE(module);
    // The counter covers the whole run and other cases raise it too, so only the difference is
    // compared.
    const int failedBefore = glr::runReadsRefused();
    PythonScript script;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    script.load("test_bridge", dir.path(), module, "failed");
    uint32_t value = 7;
    // Goes ahead without a module on purpose: the call must report the failure, return and leave
    // the value at 7.
    script.callInt("get", {}, &value);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "C :       [ERROR]\tPython function get failed\n");
    // The whole text is compared, so the load must give its reason in exactly one line and the
    // failed call must add nothing to standard error.
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "error: test_bridge cannot read its script '" + dir.path() + "/" + module + ".py': " + reason + "\n");
    EXPECT_FALSE(script.hasModule());
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(glr::runReadsRefused(), failedBefore + 1);
}

// A FIFO nobody writes to would hold the open for ever.
TEST(PythonScript, AScriptThatIsNoFileIsNamedAndEachAccessFails) {
    ScriptDir dir;
    // Opening a FIFO for reading blocks until a writer appears, so the host has to look at the
    // file type before it opens the script. A directory with the right name must be refused for
    // the same reason.
    ASSERT_EQ(::mkfifo((dir.path() + "/fifo.py").c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/folder.py"));
    for (const char* module : {"fifo", "folder"}) expectUnreadScript(dir, module, "not a regular file");
}

TEST(PythonScript, AScriptWithoutReadPermissionIsNamedAndEachAccessFails) {
    ScriptDir dir;
    dir.writeModule("unreadable", "def init():\n    pass\ndef get():\n    return 1\n");
    const std::string file = dir.path() + "/unreadable.py";
    // Only the file loses its permissions; its directory stays writable, so ScriptDir can still
    // remove it.
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    // The superuser may read a file whatever its mode, which would make the load succeed and leave
    // nothing to test.
    if (::access(file.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads a file whatever its mode";
    expectUnreadScript(dir, "unreadable", "Permission denied");
}

// The module does define init, but as a number, so a name that cannot be called is treated like a
// missing function. Unlike a failed import, this ends the process with status 1. The pattern is
// anchored at both ends, so the failure text must be all that is printed.
TEST(PythonScriptDeathTest, ModuleWithoutInitPrintsTheFailureTextAndExits) {
    // In this style the child process runs the test again from its start instead of continuing
    // from a fork, which suits code that starts an interpreter and threads. The script directory
    // is therefore created anew in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScriptDir dir;
    dir.writeModule("noinit", "init = 3\n");
    EXPECT_EXIT(
        {
            // The line goes to standard output; the death test reads standard error.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            PythonScript script;
            script.load("test_bridge", dir.path(), "noinit",
                        "Python function init() failed. Bridge constructor failed.");
        },
        testing::ExitedWithCode(1),
        "^C :       \\[ERROR\\]\tPython function init\\(\\) failed\\. Bridge constructor failed\\.\n$");
}

// Three failed calls print one line and hold two back. A detached thread then stays inside a
// script call for good, so unload cannot release the script, yet it must return and still report
// those two. The child flushes its output by hand because _exit does not.
TEST(PythonScriptDeathTest, AnEndThatLeavesTheScriptInUseStillCountsTheFailuresHeldBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScriptDir dir;
    // A marker file that the script creates on entering hold. Waiting for it ensures that unload
    // runs while the call is in progress and not before it began.
    const std::string entered = dir.path() + "/entered";
    // The sleep in the endless loop lets go of the interpreter lock, so other threads can still
    // enter the interpreter while the call is held.
    dir.writeModule("holding", "import time\ndef init():\n    pass\ndef hold():\n    open('" + entered +
                                   "', 'w').close()\n    while True:\n        time.sleep(0.01)\n");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            PythonScript script;
            script.load("test_bridge", dir.path(), "holding", "failed");
            uint32_t value = 0;
            for (int call = 0; call < 3; ++call) script.callInt("rdRegs", {1}, &value);
            // A call that never returns keeps the script in use: the end
            // leaves it as it is.
            std::thread([&script] {
                uint32_t held = 0;
                // This call never returns, so the thread's reference to script must stay valid
                // until the process ends. Leaving through _exit ensures that, since no destructor
                // runs.
                script.callInt("hold", {}, &held);
            }).detach();
            zrk_test::awaitOrEnd([&] { return std::filesystem::exists(entered); }, std::chrono::seconds(30),
                                 "the script's call never began");
            script.unload();
            std::cout.flush();
            std::fflush(nullptr);
            _exit(0);
        },
        testing::ExitedWithCode(0),
        "Python function rdRegs: 2 more failures after the first \\(not shown\\)\n");
}

}  // namespace
}  // namespace bridges_test
