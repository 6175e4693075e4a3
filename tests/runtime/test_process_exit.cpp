// Ending the process from any thread while host threads still run: nothing
// is torn down under them, what was printed arrives, and the exit steps run
// once, the last registered first.
#include "runtime/process_exit.h"

#include "tests/runtime/fixtures/fresh_process.h"
#include "tests/runtime/fixtures/modules_dir.h"
#include "tests/support/teardown_witness.h"
#include "tests/support/scratch_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(ProcessExitDeathTest, EndsWithItsStatusWhileAHostThreadUsesStaticState) {
    EXPECT_EXIT(
        {
            zrk_test::startTeardownWitness();
            std::fputs("error: the failure\n", stderr);
            exitProcess(1);
        },
        ::testing::ExitedWithCode(1), "^error: the failure\n$");
    // The fault it prevents: an ending through the static destructors.
    EXPECT_EXIT(
        {
            zrk_test::startTeardownWitness();
            std::exit(1);
        },
        ::testing::KilledBySignal(SIGABRT), "host thread used torn-down state");
}

std::string contents(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ProcessExitDeathTest, WhatWasPrintedArrives) {
    const std::string out = zrk_test::scratchPath("process_exit_stdout");
    const std::string other = zrk_test::scratchPath("process_exit_other");
    EXPECT_EXIT(
        {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) std::_Exit(2);
            std::FILE* file = std::fopen(other.c_str(), "w");
            if (!file) std::_Exit(2);
            // Fully buffered: a file, and no line ends.
            std::printf("C stream, ");
            std::cout << "C++ stream";
            std::fputs("another file", file);
            exitProcess(3);
        },
        ::testing::ExitedWithCode(3), "^$");
    EXPECT_EQ(contents(out), "C stream, C++ stream");
    EXPECT_EQ(contents(other), "another file");
}

void printFirst() {
    std::fputs("first ", stderr);
}
void printSecond() {
    std::fputs("second ", stderr);
}
void endFromStep() {
    std::fputs("ending ", stderr);
    exitProcess(4);
}

TEST(ProcessExitDeathTest, StepsRunOnceLastFirstAtEveryEnding) {
    EXPECT_EXIT(
        {
            addExitStep(printFirst, "printFirst");
            addExitStep(printSecond, "printSecond");
            exitProcess(0);
        },
        ::testing::ExitedWithCode(0), "^second first $");
    EXPECT_EXIT(
        {
            addExitStep(printFirst, "printFirst");
            addExitStep(printSecond, "printSecond");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^second first $");
    // A step that ends the process ends it at once, with its own status.
    EXPECT_EXIT(
        {
            addExitStep(printFirst, "printFirst");
            addExitStep(endFromStep, "endFromStep");
            exitProcess(1);
        },
        ::testing::ExitedWithCode(4), "^ending $");
}

// A step that lets another thread try to end the process meanwhile: the
// first ending goes on and keeps its status.
void raceFromStep() {
    std::thread([] { exitProcess(5); }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::fputs("step done ", stderr);
}

TEST(ProcessExitDeathTest, ASecondEndingWaitsForTheFirst) {
    EXPECT_EXIT(
        {
            addExitStep(raceFromStep, "raceFromStep");
            exitProcess(6);
        },
        ::testing::ExitedWithCode(6), "^step done $");
}

// A library that carries its own copy of this code (as the processor-model
// library does) and ends the process there.
using EndInSecondCopy = void (*)(int);
EndInSecondCopy secondCopyExit() {
    const std::string path = std::string(kModulesDir) + "/libruntime_second_copy.so";
    void* copy = dlmopen(LM_ID_NEWLM, path.c_str(), RTLD_NOW);
    auto* end = copy ? reinterpret_cast<EndInSecondCopy>(dlsym(copy, "second_copy_exit")) : nullptr;
    if (!end) std::_Exit(90);
    return end;
}

void endInSecondCopyFromStep() {
    std::fputs("step ", stderr);
    secondCopyExit()(8);
}

// One ending per process, whichever copy of the code ends it: the steps the
// program registered run, once, and a step's own ending ends it at once.
TEST(ProcessExitDeathTest, ASecondCopyOfTheCodeEndingRunsTheProcesssSteps) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a second sanitizer runtime cannot be loaded into another namespace";
#endif
    // The second copy's C library takes the environment as it is when the
    // copy is loaded, and a forked child's finds none.
    startDeathTestsAfresh();
    EXPECT_EXIT(
        {
            addExitStep(printFirst, "printFirst");
            addExitStep(printSecond, "printSecond");
            secondCopyExit()(7);
        },
        ::testing::ExitedWithCode(7), "^second first $");
    EXPECT_EXIT(
        {
            addExitStep(printFirst, "printFirst");
            addExitStep(endInSecondCopyFromStep, "endInSecondCopyFromStep");
            exitProcess(1);
        },
        ::testing::ExitedWithCode(8), "^step $");
}

}  // namespace
