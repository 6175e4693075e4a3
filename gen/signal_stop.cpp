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
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include <fcntl.h>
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
// A start-up that a signal interrupted goes on to the run, where the stop is
// taken, while its thread works; an ending after a stop goes on while the
// thread that runs the exit steps works. The process ends without the thread
// once it has used no processor time for kStall (it waits for something
// that does not come), or after kLimit in all.
constexpr std::chrono::milliseconds kStall{3000};
constexpr std::chrono::milliseconds kLimit{60000};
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

// The processor time, in clock ticks, of the thread `id`; -1 when it cannot
// be read. Read without a C stream: the thread watched may hold the C
// library's list of streams for ever (a final flush to a pipe nobody reads),
// and opening a stream takes that list.
long thread_ticks(pid_t id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(id));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[1024];
    const ssize_t count = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (count <= 0) return -1;
    text[count] = '\0';
    // The fields after the command name in parentheses, from the state on:
    // user and system time are the 12th and 13th of them.
    const char* field = std::strrchr(text, ')');
    if (field == nullptr) return -1;
    for (int skipped = 0; skipped < 12 && field != nullptr; ++skipped) field = std::strchr(field + 1, ' ');
    if (field == nullptr) return -1;
    char* end = nullptr;
    const long user = std::strtol(field + 1, &end, 10);
    const long system = std::strtol(end, &end, 10);
    return end != field + 1 ? user + system : -1;
}

// Whether `done` comes true while the thread `id` works: false once it has
// used no processor time for kStall, or after kLimit in all.
template <typename Done>
bool works_until(pid_t id, Done done) {
    using clock = std::chrono::steady_clock;
    const auto began = clock::now();
    auto worked = began;
    long ticks = thread_ticks(id);
    while (!done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRunCheckMs));
        const auto now = clock::now();
        const long used = thread_ticks(id);
        if (used != ticks) worked = now;
        ticks = used;
        if (now - worked >= kStall || now - began >= kLimit) return false;
    }
    return true;
}

// Whether the run begins, or the process ends, while start-up (the process's
// first thread) works.
bool startup_goes_on() {
    return works_until(::getpid(), [] { return rvx_run_began() || exitingThroughExitProcess(); });
}

// Once the process ends through exitProcess, ends it when the thread that
// runs the exit steps stops working: the outputs still left as they were
// are settled (or left as they were, with their lines, while the run's
// inputs are not all known), one line names the step left unfinished, and
// the status is the signal's.
[[noreturn]] void bound_the_ending() {
    pid_t ending = 0;
    while ((ending = endingThreadId()) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(kRunCheckMs));
    works_until(ending, [] { return false; });
    glr::settleWaitingOutputsNow();
    const char* what = exitStepUnderway();
    const std::string line = std::string("error: interrupted while ending: ") +
                             (what ? what : "the exit steps") +
                             " made no progress after the stop and was left unfinished\n";
    glr::HeldOutputFile(glr::HeldOutputFile::GivenDescriptor{STDERR_FILENO}).write(line.data(), line.size());
    _exit(128 + g_received.load());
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
    for (int number : kStopSignals)
        if (!ignored(number)) set_action(number, on_stop_signal);
}

int signal_stop::received() const {
    return g_received.load();
}

void signal_stop::watch() {
    char byte = 0;
    ssize_t count = 0;
    while ((count = ::read(wake_[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    if (count != 1) return;
    // While the process ends already, the stop, noted, lets what waits give
    // up; else the run is shut down, and a start-up that no longer works is
    // ended on a thread of its own, bound as any ending is.
    if (!exitingThroughExitProcess()) {
        controller_.shutdown();
        if (!rvx_run_began() && !startup_goes_on()) std::thread(end_startup).detach();
    }
    bound_the_ending();
}

int exit_code_after_signal(int exit_code, int signal_number) {
    return exit_code == 0 && signal_number != 0 ? 128 + signal_number : exit_code;
}

}  // namespace rvx
