// The whole program started: to its first step and out (--run-time 0), and
// to rest (stopped at its first step with its debug server listening).
// Start-up stands beside a process that starts and exits at once, what any
// program pays to start, which no faster program could beat; rest beside a
// process that maps and touches as much memory as the program keeps. Counters
// per start: the program's page faults, CPU time and resident memory (the
// peak of a run, or what it keeps at rest), and the goals the program keeps:
// start-up within 0.10 s, at most 36 MB resident at rest (as figures beside
// the measure, never pass/fail). ZRK_PROGRAM names another program to start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The goals start-up and rest are held to.
constexpr double kStartUpGoalSeconds = 0.10;
constexpr double kAtRestGoalBytes = 36e6;
// A process that starts and exits.
constexpr char kProcessThatEndsAtOnce[] = "/bin/true";

const char* programPath() {
    const char* path = std::getenv("ZRK_PROGRAM");
    return path ? path : ZRK_PROGRAM_PATH;
}

// What a child process took.
struct Usage {
    double pageFaults = 0;
    double cpuSeconds = 0;
    double residentBytes = 0;
};

// A started child: the program with arguments, or a function run in a fork.
// Its standard output comes through a pipe; its standard error is dropped.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        start([&] {
            std::vector<char*> argv;
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            setenv("SYSTEMC_DISABLE_COPYRIGHT_MESSAGE", "1", 1);
            execv(argv[0], argv.data());
            _exit(127);
        });
    }
    template <class Body>
    static Child forked(Body body) {
        Child child;
        child.start(body);
        return child;
    }
    Child(Child&& other) noexcept : pid_(other.pid_), output_(other.output_) {
        other.pid_ = -1;
        other.output_ = nullptr;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_) fclose(output_);
    }

    pid_t pid() const { return pid_; }

    // Reads its output up to a line that begins with prefix.
    void awaitLine(const char* prefix) {
        char line[512];
        while (fgets(line, sizeof line, output_))
            if (std::strncmp(line, prefix, std::strlen(prefix)) == 0) return;
        throw std::runtime_error(std::string("the child ended before a line beginning ") + prefix);
    }

    // Reads the rest of its output and waits for its end (after SIGTERM when
    // asked, whatever its status then); what it took.
    Usage end(bool terminate = false) {
        if (terminate) kill(pid_, SIGTERM);
        char rest[4096];
        while (fgets(rest, sizeof rest, output_)) {
        }
        int status = 0;
        rusage usage{};
        wait4(pid_, &status, 0, &usage);
        pid_ = -1;
        if (!terminate && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            throw std::runtime_error("the program failed");
        return {static_cast<double>(usage.ru_minflt),
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                static_cast<double>(usage.ru_maxrss) * 1024.0};
    }

private:
    Child() = default;

    template <class Body>
    void start(Body body) {
        int output[2];
        if (pipe(output) != 0) throw std::runtime_error("no pipe");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("no fork");
        if (pid_ == 0) {
            dup2(output[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            close(output[0]);
            close(output[1]);
            body();
            _exit(0);
        }
        close(output[1]);
        output_ = fdopen(output[0], "r");
    }

    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

// A field of /proc/PID/status in bytes ("VmRSS").
double statusBytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024;
    throw std::runtime_error("no " + field + " of the child");
}

// The child's page faults so far (minflt of /proc/PID/stat).
double pageFaultsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)), {});
    return field.size() > 7 ? std::stod(field[7]) : 0.0;
}

// Waits until the child faults no page in for a while: at rest.
void awaitRest(pid_t pid) {
    double faults = pageFaultsOf(pid);
    for (;;) {
        usleep(20000);
        const double now = pageFaultsOf(pid);
        if (now == faults) return;
        faults = now;
    }
}

// Maps bytes and writes each page, as the baseline's work.
void touch(size_t bytes) {
    auto* memory = static_cast<volatile char*>(
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (memory == MAP_FAILED) _exit(1);
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t offset = 0; offset < bytes; offset += page) memory[offset] = 1;
}

void setCounters(benchmark::State& state, const Usage& total, const char* resident) {
    const auto perStart = benchmark::Counter::kAvgIterations;
    state.counters["page_faults"] = benchmark::Counter(total.pageFaults, perStart);
    state.counters["program_cpu_us"] = benchmark::Counter(total.cpuSeconds * 1e6, perStart);
    state.counters[resident] = benchmark::Counter(total.residentBytes / (1 << 20), perStart);
}

void add(Usage& total, const Usage& one) {
    total.pageFaults += one.pageFaults;
    total.cpuSeconds += one.cpuSeconds;
    total.residentBytes += one.residentBytes;
}

// What the program keeps at rest, for the baseline's amount.
double programRestBytes() {
    static const double bytes = [] {
        Child program({programPath(), "--debug-server=0", "--debug-start-stopped"});
        program.awaitLine("Opal debug server listening on ");
        awaitRest(program.pid());
        return statusBytes(program.pid(), "VmRSS");
    }();
    return bytes;
}

void BM_ProgramStart(benchmark::State& state) {
    // Stated first, so that a run that fails still names the goal it missed.
    state.counters["goal_seconds"] = kStartUpGoalSeconds;
    Usage total;
    try {
        for (auto _ : state) add(total, Child({programPath(), "--run-time", "0"}).end());
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    setCounters(state, total, "peak_resident_MiB");
}
BENCHMARK(BM_ProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_ProgramStart(benchmark::State& state) {
    Usage total;
    try {
        for (auto _ : state) add(total, Child({kProcessThatEndsAtOnce}).end());
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    setCounters(state, total, "peak_resident_MiB");
}
BENCHMARK(BM_Baseline_ProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// Started and stopped at its first step: the time until its debug server
// listens, and what it keeps once it faults no more pages in.
void BM_ProgramAtRest(benchmark::State& state) {
    state.counters["goal_resident_at_rest_MiB"] = kAtRestGoalBytes / (1 << 20);
    Usage total;
    try {
        for (auto _ : state) {
            Child program({programPath(), "--debug-server=0", "--debug-start-stopped"});
            program.awaitLine("Opal debug server listening on ");
            state.PauseTiming();
            awaitRest(program.pid());
            const double resident = statusBytes(program.pid(), "VmRSS");
            Usage usage = program.end(true);
            usage.residentBytes = resident;
            add(total, usage);
            state.ResumeTiming();
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    setCounters(state, total, "resident_at_rest_MiB");
}
BENCHMARK(BM_ProgramAtRest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_ProgramAtRest(benchmark::State& state) {
    const auto bytes = static_cast<size_t>(programRestBytes());
    Usage total;
    for (auto _ : state) {
        Child resting = Child::forked([bytes] {
            touch(bytes);
            std::puts("at rest");
            std::fflush(stdout);
            pause();
        });
        resting.awaitLine("at rest");
        state.PauseTiming();
        awaitRest(resting.pid());
        const double resident = statusBytes(resting.pid(), "VmRSS");
        Usage usage = resting.end(true);
        usage.residentBytes = resident;
        add(total, usage);
        state.ResumeTiming();
    }
    setCounters(state, total, "resident_at_rest_MiB");
}
BENCHMARK(BM_Baseline_ProgramAtRest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
