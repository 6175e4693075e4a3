#include "runtime/run_files.h"

#include "runtime/process_exit.h"
#include "runtime/singleton_registry.h"
#include "runtime/text/shown_text.h"

#include <fcntl.h>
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
    int writers = 1;
    State state = State::open;
    // What was written while it waited (the first kMostKeptBytes in memory,
    // the rest in an unlinked file of its own), and why it was refused.
    std::string kept;
    int spill = -1;
    std::string refusal;
};

namespace {

// The process's record: one layout for every copy of this code.
struct RunFiles {
    std::mutex mutex;
    bool keeping = false;
    bool inputsKnown = false;
    std::set<Identity> inputs;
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

// Settles the waiting `output`: refused when it is an input (its file left as
// it is), else truncated and given what it kept. False when refused.
bool settle(RunFiles& files, RunOutput& output) {
    if (files.inputs.count(output.identity))
        output.refusal = kIsInput;
    else if (!writeKept(output))
        output.refusal = std::strerror(errno);
    output.state = output.refusal.empty() ? RunOutput::State::open : RunOutput::State::refused;
    std::string().swap(output.kept);
    if (output.spill >= 0) ::close(output.spill);
    output.spill = -1;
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
    return line;
}

// An exit step: what still waits reaches its file, unless another thread
// holds the record (the end waits for no thread); an output refused says so,
// as what it kept is dropped.
void settleAtExit() {
    RunFiles& files = runFiles();
    const std::unique_lock<std::mutex> lock(files.mutex, std::try_to_lock);
    const std::string refusal = lock ? settleAll(files) : "";
    if (!refusal.empty()) std::fprintf(stderr, "error: %s\n", refusal.c_str());
}

}  // namespace

void keepRunFiles() {
    RunFiles& files = runFiles();
    {
        const std::lock_guard<std::mutex> lock(files.mutex);
        if (files.keeping) return;
        files.keeping = true;
    }
    addExitStep(settleAtExit);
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
    output.state = RunOutput::State::waiting;
    if (!files.keeping || files.inputsKnown) settle(files, output);
    return &output;
}

void leaveRunOutput(RunOutput* output) {
    RunFiles& files = runFiles();
    const std::lock_guard<std::mutex> lock(files.mutex);
    if (--output->writers > 0) return;
    if (output->state == RunOutput::State::waiting) settle(files, *output);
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
        settle(files, output);
    }
    refusal = output.refusal;
    return false;
}

void settleWaitingOutputsNow() {
    RunFiles& files = runFiles();
    if (!files.mutex.try_lock()) return;
    for (const RunOutput& output : files.outputs)
        if (output.state == RunOutput::State::waiting && !files.inputs.count(output.identity))
            writeKept(output);
    files.mutex.unlock();
}

}  // namespace glr
