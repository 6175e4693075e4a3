// Report lines written through the program's output path for standard
// streams and logs (glr::HeldOutputFile on a given descriptor), against
// write(2) of the same lines into the same kind of file, made to wait: a pipe
// and a terminal's master side that a thread reads as fast as it can, and
// /dev/null. The master side is given as terminal emulators hold it (without
// waiting) and as a plain openpty() gives it (waiting). Counters: write(2)
// calls and poll(2) calls per line, the system calls a reader that keeps up
// costs.
#include "runtime/output_file.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::atomic<uint64_t> gPolls{0};

}  // namespace

// Counts the process's polls; the program's output path calls poll through here.
extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    using Poll = int (*)(struct pollfd*, nfds_t, int);
    static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    ++gPolls;
    return real(fds, count, timeout);
}

namespace {

// A verbose run's report line.
const std::string kLine =
    "0 s: Info: /OSCI/SystemC: zrk_tqb2.UART0: register write at 0x40004000 (DATA) value 0x00000078\n";

// The write(2) calls this process made so far.
uint64_t writeCalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "syscw:") return value;
    return 0;
}

// The kinds of file written.
enum class Kind { pipe, devNull, ptyMasterWithoutWaiting, ptyMasterWaiting };

// A file of `kind` to write, whose reader (where it has one) drains it on a
// thread of its own until the writer closes.
class DrainedOutput {
public:
    explicit DrainedOutput(Kind kind) {
        switch (kind) {
            case Kind::pipe:
                if (::pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
                break;
            case Kind::devNull:
                ends_[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                break;
            case Kind::ptyMasterWithoutWaiting:
            case Kind::ptyMasterWaiting:
                openMaster(kind == Kind::ptyMasterWithoutWaiting);
                break;
        }
        if (ends_[0] >= 0)
            reader_ = std::thread([this] {
                char chunk[65536];
                while (::read(ends_[0], chunk, sizeof chunk) > 0) {
                }
            });
    }
    ~DrainedOutput() {
        ::close(ends_[1]);
        if (reader_.joinable()) reader_.join();
        if (ends_[0] >= 0) ::close(ends_[0]);
    }
    int writer() const { return ends_[1]; }

private:
    // The master side is written, its terminal side read raw: what the
    // writer sends arrives as it is, and the reader's end comes with the
    // master's close.
    void openMaster(bool withoutWaiting) {
        if (::openpty(&ends_[1], &ends_[0], nullptr, nullptr, nullptr) != 0) {
            ends_[0] = ends_[1] = -1;
            return;
        }
        termios raw{};
        ::tcgetattr(ends_[0], &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(ends_[0], TCSANOW, &raw);
        if (withoutWaiting) ::fcntl(ends_[1], F_SETFL, ::fcntl(ends_[1], F_GETFL) | O_NONBLOCK);
    }

    int ends_[2] = {-1, -1};
    std::thread reader_;
};

template <class WriteLine>
void measureLines(benchmark::State& state, int writer, WriteLine writeLine) {
    if (writer < 0) {
        state.SkipWithError("the file could not be made");
        return;
    }
    const uint64_t writesBefore = writeCalls();
    const uint64_t pollsBefore = gPolls.load();
    for (auto _ : state)
        if (!writeLine(writer)) state.SkipWithError("the write failed");
    const auto perLine = [&](uint64_t count) {
        return benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
    };
    state.counters["writes_per_line"] = perLine(writeCalls() - writesBefore);
    state.counters["polls_per_line"] = perLine(gPolls.load() - pollsBefore);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}

// Lines through the output path, on a description the program was given.
void heldOutput(benchmark::State& state, Kind kind) {
    DrainedOutput file(kind);
    glr::HeldOutputFile output(glr::HeldOutputFile::GivenDescriptor{file.writer()});
    measureLines(state, file.writer(), [&](int) { return output.write(kLine.data(), kLine.size()); });
}

// The same lines by write(2) on the file made to wait for its reader.
void writtenDirectly(benchmark::State& state, Kind kind) {
    DrainedOutput file(kind);
    ::fcntl(file.writer(), F_SETFL, ::fcntl(file.writer(), F_GETFL) & ~O_NONBLOCK);
    measureLines(state, file.writer(), [](int writer) {
        return ::write(writer, kLine.data(), kLine.size()) == static_cast<ssize_t>(kLine.size());
    });
}

void BM_HeldOutputPipe(benchmark::State& state) {
    heldOutput(state, Kind::pipe);
}
BENCHMARK(BM_HeldOutputPipe);

void BM_Baseline_HeldOutputPipe(benchmark::State& state) {
    writtenDirectly(state, Kind::pipe);
}
BENCHMARK(BM_Baseline_HeldOutputPipe);

void BM_HeldOutputDevNull(benchmark::State& state) {
    heldOutput(state, Kind::devNull);
}
BENCHMARK(BM_HeldOutputDevNull);

void BM_Baseline_HeldOutputDevNull(benchmark::State& state) {
    writtenDirectly(state, Kind::devNull);
}
BENCHMARK(BM_Baseline_HeldOutputDevNull);

void BM_HeldOutputPtyMaster(benchmark::State& state) {
    heldOutput(state, Kind::ptyMasterWithoutWaiting);
}
BENCHMARK(BM_HeldOutputPtyMaster);

void BM_Baseline_HeldOutputPtyMaster(benchmark::State& state) {
    writtenDirectly(state, Kind::ptyMasterWithoutWaiting);
}
BENCHMARK(BM_Baseline_HeldOutputPtyMaster);

void BM_HeldOutputPtyMasterWaiting(benchmark::State& state) {
    heldOutput(state, Kind::ptyMasterWaiting);
}
BENCHMARK(BM_HeldOutputPtyMasterWaiting);

void BM_Baseline_HeldOutputPtyMasterWaiting(benchmark::State& state) {
    writtenDirectly(state, Kind::ptyMasterWaiting);
}
BENCHMARK(BM_Baseline_HeldOutputPtyMasterWaiting);

}  // namespace
