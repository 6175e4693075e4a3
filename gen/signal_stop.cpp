#include "gen/signal_stop.h"

#include "runtime/interruption.h"
#include "runtime/output_file.h"
#include "runtime/process_exit.h"
#include "runtime/run_files.h"
#include "rvx/framework/rvx_framework.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace rvx {

namespace {

// A closed pipe and a file at the file-size limit: their writes fail (EPIPE,
// EFBIG) and are reported as failed writes. They are caught by a handler that
// does nothing rather than ignored: a program the simulator starts (a
// script's child, a terminal program) gets them back at their default action,
// as exec keeps only an ignored signal ignored. One ignored when the program
// started stays ignored, for it and for them.
constexpr int kFailedWriteSignals[] = {SIGPIPE, SIGXFSZ};
// One event often sends its stop signal twice: a closed terminal under an
// interactive shell (the shell passes its SIGHUP on, the kernel sends another
// when the shell ends), `timeout` (SIGTERM to the program, then to its
// group). A repeat within this grace of the first signal is the same stop.
constexpr int64_t kSameStopGraceNs = 1'000'000'000;
constexpr char kShutdown = 1;
constexpr char kEnd = 0;
// A start-up that a signal interrupted goes on to the run, where the stop is
// taken, while its thread works; the process ends without it once that
// thread has used no processor time for kStartupStall (it waits for
// something that does not come), or after kStartupLimit in all.
constexpr std::chrono::milliseconds kStartupStall{3000};
constexpr std::chrono::milliseconds kStartupLimit{60000};
constexpr int kRunCheckMs = 50;

// Shared with the handler, which may only touch lock-free atomics.
std::atomic<int> g_received{0};
// When the first was received (CLOCK_MONOTONIC, ns); 0 until it is noted.
std::atomic<int64_t> g_received_at{0};
std::atomic<int> g_wake_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

// clock_gettime may be called in a signal handler.
int64_t monotonic_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void set_action(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

// Whether a stop signal after the first ends the process at once: a SIGINT
// or SIGTERM sent again on purpose, after the grace. A closed terminal never
// forces.
bool forces_end(int number) {
    if (number == SIGHUP) return false;
    const int64_t first = g_received_at.load();
    return first != 0 && monotonic_ns() - first >= kSameStopGraceNs;
}

void on_failed_write_signal(int) {}

void on_stop_signal(int number) {
    const int saved = errno;
    int none = 0;
    if (g_received.compare_exchange_strong(none, number)) {
        g_received_at.store(monotonic_ns());
        glr::setInterrupted(true);
        const char byte = kShutdown;
        // The pipe holds at most this byte and the end byte: the write cannot block or fail.
        [[maybe_unused]] const ssize_t written = ::write(g_wake_fd.load(), &byte, 1);
    } else if (forces_end(number)) {
        // The outputs still left as they were are settled; the default
        // action is delivered once this handler returns.
        glr::settleWaitingOutputsNow();
        set_action(number, SIG_DFL);
        ::raise(number);
    }
    errno = saved;
}

bool ignored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

bool ignored(int number) {
    struct sigaction action {};
    ::sigaction(number, nullptr, &action);
    return ignored(action);
}

// A start-up step that does not return (a blocking open, a plug-in that
// never answers) would keep the stop from ever being seen: the process ends
// here, through its exit steps, as a failure does (the outputs settled, the
// scripts and plug-ins ended). The line goes to standard error by a write of
// its own, which no stream's lock holds, and which a reader that takes
// nothing cannot keep (the stop is noted).
[[noreturn]] void end_startup() {
    static const char kLine[] = "error: interrupted during start-up\n";
    glr::HeldOutputFile(glr::HeldOutputFile::GivenDescriptor{STDERR_FILENO}).write(kLine, sizeof kLine - 1);
    exitProcess(128 + g_received.load());
}

// The processor time, in clock ticks, of the process's first thread, which
// runs start-up; -1 when it cannot be read.
long main_thread_ticks() {
    std::ifstream stat("/proc/self/task/" + std::to_string(::getpid()) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The fields after the command name in parentheses, from the state on:
    // user and system time are the 12th and 13th of them.
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(text.substr(name_end + 1));
    std::string skipped;
    for (int field = 0; field < 11; ++field) fields >> skipped;
    long user = 0;
    long system = 0;
    fields >> user >> system;
    return fields ? user + system : -1;
}

[[noreturn]] void fail(const char* what) {
    std::cerr << "error: cannot watch for interrupts: " << what << ": " << std::strerror(errno) << std::endl;
    exitProcess(1);
}

}  // namespace

signal_stop::signal_stop(rvx_simcontrol_if& controller) : controller_(controller) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) fail("pipe2");
    ::fcntl(wake_[1], F_SETFL, O_NONBLOCK);
    g_received.store(0);
    g_received_at.store(0);
    glr::setInterrupted(false);
    g_wake_fd.store(wake_[1]);
    setExitStatusRule([](int status) { return exit_code_after_signal(status, g_received.load()); });
    watcher_ = std::thread([this] { watch(); });
    for (int number : kFailedWriteSignals)
        if (!ignored(number)) set_action(number, on_failed_write_signal);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        ::sigaction(kStopSignals[i], nullptr, &inherited_[i]);
        if (!ignored(inherited_[i])) set_action(kStopSignals[i], on_stop_signal);
    }
}

signal_stop::~signal_stop() {
    // After a stop the handler stays until the process ends: a repeat that
    // comes while the run's last output is written is the same stop still.
    if (received() == 0)
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &inherited_[i], nullptr);
    const char byte = kEnd;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
    watcher_.join();
    g_wake_fd.store(-1);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

int signal_stop::received() const {
    return g_received.load();
}

void signal_stop::watch() {
    for (;;) {
        char byte = kEnd;
        const ssize_t count = ::read(wake_[0], &byte, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || byte == kEnd) return;
        // The process ends already: the stop, noted, only lets what waits
        // give up.
        if (exitingThroughExitProcess()) continue;
        controller_.shutdown();
        if (!rvx_run_began() && !startup_goes_on()) end_startup();
    }
}

bool signal_stop::startup_goes_on() const {
    using clock = std::chrono::steady_clock;
    const auto interrupted = clock::now();
    auto worked = interrupted;
    long ticks = main_thread_ticks();
    while (!rvx_run_began() && !exitingThroughExitProcess()) {
        // The end byte: the program ends by itself.
        pollfd wake{wake_[0], POLLIN, 0};
        if (::poll(&wake, 1, kRunCheckMs) > 0) return true;
        const auto now = clock::now();
        const long used = main_thread_ticks();
        if (used != ticks) worked = now;
        ticks = used;
        if (now - worked >= kStartupStall || now - interrupted >= kStartupLimit) return false;
    }
    return true;
}

int exit_code_after_signal(int exit_code, int signal_number) {
    return exit_code == 0 && signal_number != 0 ? 128 + signal_number : exit_code;
}

}  // namespace rvx
