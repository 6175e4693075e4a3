#include "runtime/run_files.h"

#include "runtime/process_exit.h"
#include "runtime/singleton_registry.h"
#include "runtime/text/shown_text.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <set>
#include <utility>

namespace glr {

namespace {

constexpr const char* kRunFilesKey = "glrRunFiles";
constexpr const char* kIsInput = "it is one of the run's inputs";
constexpr const char* kIsOutput = "it is one of the run's outputs";
// The most files below a checkpoint folder noted as inputs.
constexpr size_t kMostFilesBelow = 100000;

using Identity = std::pair<dev_t, ino_t>;

Identity identityOf(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

}  // namespace

struct RunOutput {
    enum class State { waiting, open, refused };

    Identity identity;
    std::string name;
    // The description every writer's descriptor duplicates.
    int fd = -1;
    // A descriptor the program was given: never truncated.
    bool given = false;
    // Its file held data when it joined: truncating it destroys what a read
    // would have found.
    bool heldData = false;
    int writers = 1;
    State state = State::open;
    // What was written while it waited (the first kMostKeptBytes in memory,
    // the rest in an unlinked file of its own), and why it was refused.
    std::string kept;
    int spill = -1;
    std::string refusal;
    // The line that says the file is left as it was, made before an end
    // that may allocate nothing needs it.
    std::string leftLine;
};

namespace {

// The process's record: one layout for every copy of this code.
struct RunFiles {
    std::mutex mutex;
    bool keeping = false;
    bool inputsKnown = false;
    // The run's start (runStarts()): an end before it says nothing of the
    // outputs it leaves as they were.
    bool runStarted = false;
    std::set<Identity> inputs;
    // The files whose data the run truncated, for the life of the process:
    // what a read of one would find is gone.
    std::set<Identity> destroyed;
    // Reads refused or that failed.
    int readsRefused = 0;
    std::list<RunOutput> outputs;
};

RunFiles& runFiles() {
    static RunFiles* const files = findOrMakeSingleton<RunFiles>(kRunFilesKey);
    return *files;
}

bool writeAll(int fd, const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Copies all of the file `from` to `to`, from its start; false, with errno,
// when it fails. Allocates nothing (a copy in the kernel refuses an output
// given for appending).
bool copyAll(int from, int to) {
    char block[4096];
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(from, block, sizeof block, offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return count == 0;
        if (!writeAll(to, block, static_cast<size_t>(count))) return false;
        offset += count;
    }
}

// Gives the waiting `output`'s file what it kept, after what the file holds
// when it is given, else from the start; false, with errno, when it fails.
// Allocates nothing and changes no record: a process killed at once calls it.
bool writeKept(const RunOutput& output) {
    if (!output.given && ::ftruncate(output.fd, 0) != 0) return false;
    return writeAll(output.fd, output.kept.data(), output.kept.size()) &&
           (output.spill < 0 || copyAll(output.spill, output.fd));
}

// Lets go of what `output` kept while it waited.
void dropKept(RunOutput& output) {
    std::string().swap(output.kept);
    if (output.spill >= 0) ::close(output.spill);
    output.spill = -1;
}

// Settles the waiting `output`: refused when it is an input (its file left as
// it is), else truncated and given what it kept. False when refused.
bool settle(RunFiles& files, RunOutput& output) {
    if (files.inputs.count(output.identity)) {
        output.refusal = kIsInput;
    } else {
        if (output.heldData && !output.given) files.destroyed.insert(output.identity);
        if (!writeKept(output)) output.refusal = std::strerror(errno);
    }
    output.state = output.refusal.empty() ? RunOutput::State::open : RunOutput::State::refused;
    dropKept(output);
    return output.refusal.empty();
}

// Keeps `size` bytes at `data` past what `output` keeps in memory, in a file
// of its own made when first needed: beside the output's file, else in the
// temporary folder. False when none can be made or written.
bool spill(RunOutput& output, const char* data, size_t size) {
    if (output.spill < 0) {
        const std::filesystem::path folder = std::filesystem::path(output.name).parent_path();
        output.spill = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (output.spill < 0) {
            FILE* temporary = std::tmpfile();
            output.spill = temporary ? ::fcntl(::fileno(temporary), F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : -1;
            if (temporary) std::fclose(temporary);
        }
    }
    return output.spill >= 0 && writeAll(output.spill, data, size);
}

// Settles every waiting output: "" or, for the first refused as an input,
// the line that says so (a write that failed is its writer's to report).
std::string settleAll(RunFiles& files) {
    files.inputsKnown = true;
    std::string line;
    for (RunOutput& output : files.outputs) {
        if (output.state != RunOutput::State::waiting || settle(files, output)) continue;
        if (line.empty() && output.refusal == kIsInput)
            line = "cannot write the output file " + glr::quoted(output.name) + ": " + output.refusal;
    }
    // Those whose writers all left waited only to be settled.
    files.outputs.remove_if([](const RunOutput& output) {
        if (output.writers > 0) return false;
        ::close(output.fd);
        return true;
    });
    return line;
}

// Whether the waiting `output` may be settled before every input is known:
// its file was created by the run or held nothing (no data is at risk), or
// it is a descriptor the program was given (only appended to). Any other is
// left as it was at an end before then, as it may be an input the run did
// not reach.
bool settlesEarly(const RunOutput& output) {
    return output.state == RunOutput::State::waiting && (output.given || !output.heldData);
}

// Writes `line` on standard error from a signal handler that ends the
// process at once: only when the descriptor takes it without waiting.
void writeWithoutWaiting(const std::string& line) {
    pollfd error{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&error, 1, 0) == 1 && (error.revents & POLLOUT))
        static_cast<void>(writeAll(STDERR_FILENO, line.data(), line.size()));
}

// An exit step, unless another thread holds the record (the end waits for
// no thread). Once every input is known nothing waits. Before then, an end
// settles the outputs that may be settled early and leaves every other as
// it was, saying so when the run had started.
void settleAtExit() {
    RunFiles& files = runFiles();
    const std::unique_lock<std::mutex> lock(files.mutex, std::try_to_lock);
    if (!lock || files.inputsKnown) return;
    for (RunOutput& output : files.outputs) {
        if (settlesEarly(output)) {
            // Its writer is gone by now: the refusal, an input's or a
            // failed write's, is said here.
            if (!settle(files, output))
                std::fprintf(stderr, "error: cannot write the output file %s: %s\n",
                             glr::quoted(output.name).c_str(), output.refusal.c_str());
        } else if (output.state == RunOutput::State::waiting && files.runStarted) {
            std::fputs(output.leftLine.c_str(), stderr);
        }
    }
}

}  // namespace

void keepRunFiles() {
    RunFiles& files = runFiles();
    {
        const std::lock_guard<std::mutex> lock(files.mutex);
        if (files.keeping) return;
        files.keeping = true;
    }
    addExitStep(settleAtExit, "the settling of the run's output files");
}

void noteRunInput(const struct stat& status) {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    if (files.keeping && S_ISREG(status.st_mode)) files.inputs.insert(identityOf(status));
}

void noteRunInputAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) noteRunInput(status);
}

void noteRunInputsBelow(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator entry(path, fs::directory_options::skip_permission_denied, error);
    struct stat status {};
    for (size_t noted = 0; !error && entry != fs::end(entry) && noted < kMostFilesBelow; ++noted) {
        if (::lstat(entry->path().c_str(), &status) == 0) noteRunInput(status);
        entry.increment(error);
    }
}

std::string runFileRefusal(const struct stat& status, bool reading) {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    if (!files.keeping || !S_ISREG(status.st_mode)) return "";
    const Identity identity = identityOf(status);
    if (!reading) return files.inputs.count(identity) ? kIsInput : "";
    // One that still waits is refused as an output once the inputs are known.
    for (const RunOutput& output : files.outputs)
        if (output.identity == identity && output.state == RunOutput::State::open) return kIsOutput;
    return "";
}

std::string admitRunRead(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return "";
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    if (!files.keeping || !S_ISREG(status.st_mode)) return "";
    const Identity identity = identityOf(status);
    // What the file held is gone; one the run created, or appended to, is
    // read as written so far.
    if (files.destroyed.count(identity)) {
        ++files.readsRefused;
        return kIsOutput;
    }
    files.inputs.insert(identity);
    return "";
}

void countFailedRunRead() {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    ++files.readsRefused;
}

int runReadsRefused() {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    return files.readsRefused;
}

void runStarts() {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    files.runStarted = true;
}

std::string runInputsKnown() {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    return settleAll(files);
}

RunOutput* joinRunOutput(int& fd, const struct stat& status, const std::string& name, bool given) {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    const Identity identity = identityOf(status);
    for (RunOutput& output : files.outputs) {
        if (output.identity != identity) continue;
        const int shared = ::fcntl(output.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (shared < 0) return nullptr;
        ::close(fd);
        fd = shared;
        ++output.writers;
        return &output;
    }
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (own < 0) return nullptr;
    RunOutput& output = files.outputs.emplace_back();
    output.identity = identity;
    output.name = name;
    output.fd = own;
    output.given = given;
    struct stat opened {};
    output.heldData = ::fstat(own, &opened) == 0 && opened.st_size > 0;
    output.state = RunOutput::State::waiting;
    if (!files.keeping || files.inputsKnown)
        settle(files, output);
    else
        output.leftLine = "warning: the output file " + glr::quoted(name) +
                          " is left as it was: the run ended before all its inputs were known\n";
    return &output;
}

void leaveRunOutput(RunOutput* output) {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    if (--output->writers > 0) return;
    // One that waits stays, to be settled once the inputs are all known.
    if (output->state == RunOutput::State::waiting) return;
    ::close(output->fd);
    files.outputs.remove_if([output](const RunOutput& other) { return &other == output; });
}

bool keepWhileWaiting(RunOutput& output, const char* data, size_t size, std::string& refusal) {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    if (output.state == RunOutput::State::waiting) {
        if (output.spill < 0 && output.kept.size() + size <= kMostKeptBytes) {
            output.kept.append(data, size);
            return true;
        }
        if (spill(output, data, size)) return true;
        // Nowhere to keep it: the file stays as it was, as it may still
        // prove to be one of the inputs.
        output.refusal =
            std::string("what waits for the run's inputs cannot be kept: ") + std::strerror(errno);
        output.state = RunOutput::State::refused;
        dropKept(output);
    }
    refusal = output.refusal;
    return false;
}

void settleWaitingOutputsNow() {
    RunFiles& files = runFiles();
    if (!files.mutex.try_lock()) return;
    for (const RunOutput& output : files.outputs) {
        if (settlesEarly(output) && !files.inputs.count(output.identity))
            writeKept(output);
        else if (output.state == RunOutput::State::waiting && files.runStarted)
            writeWithoutWaiting(output.leftLine);
    }
    files.mutex.unlock();
}

}  // namespace glr
