#include "runtime/output_writers.h"

#include "runtime/file_kind.h"
#include "runtime/singleton_registry.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <mutex>
#include <tuple>

namespace glr {

// A terminal by the device it is, whichever name opened it. Named outside
// the file's anonymous namespace: OutputWriters, declared in the header,
// holds one.
struct WriterIdentity {
    enum class Side { file, terminal, terminalMaster };
    Side side;
    dev_t device;
    ino_t inode;

    bool operator==(const WriterIdentity& other) const {
        return std::tie(side, device, inode) == std::tie(other.side, other.device, other.inode);
    }
};

namespace {

constexpr const char* kOutputWritersKey = "glrOutputWriters";
using Side = WriterIdentity::Side;

WriterIdentity writerIdentityOf(int fd, const struct stat& status) {
    unsigned int terminal = 0;
    if (!S_ISCHR(status.st_mode) || ::ioctl(fd, TIOCGDEV, &terminal) != 0)
        return {Side::file, status.st_dev, status.st_ino};
    // A master side names the terminal of its slave side, which its writes do not reach.
    unsigned int number = 0;
    const bool master = ::ioctl(fd, TIOCGPTN, &number) == 0;
    return {master ? Side::terminalMaster : Side::terminal, static_cast<dev_t>(terminal), 0};
}

}  // namespace

struct OutputWriters {
    WriterIdentity identity;
    std::atomic<int> count{1};
    void (*whenShared)() = nullptr;
};

namespace {

// The process's record: one layout for every copy of this code.
struct Record {
    std::mutex mutex;
    std::list<OutputWriters> files;
};

Record& record() {
    static Record* const files = findOrMakeSingleton<Record>(kOutputWritersKey);
    return *files;
}

}  // namespace

OutputWriters* joinOutputWriters(int fd, const struct stat& status) {
    if (writesNeverWait(status) && !S_ISREG(status.st_mode)) return nullptr;
    const WriterIdentity identity = writerIdentityOf(fd, status);
    Record& files = record();
    void (*shared)() = nullptr;
    OutputWriters* joined = nullptr;
    {
        const std::lock_guard<std::mutex> lock(files.mutex);
        for (OutputWriters& writers : files.files) {
            if (!(writers.identity == identity)) continue;
            if (++writers.count == 2) shared = writers.whenShared;
            joined = &writers;
            break;
        }
        if (!joined) {
            joined = &files.files.emplace_back();
            joined->identity = identity;
        }
    }
    // Outside the lock: what it does may write to the file.
    if (shared) shared();
    return joined;
}

void leaveOutputWriters(OutputWriters* writers) {
    Record& files = record();
    const std::lock_guard<std::mutex> lock(files.mutex);
    if (--writers->count > 0) return;
    files.files.remove_if([writers](const OutputWriters& other) { return &other == writers; });
}

bool outputShared(const OutputWriters& writers) {
    return writers.count.load(std::memory_order_relaxed) > 1;
}

void whenOutputShared(OutputWriters& writers, void (*shared)()) {
    {
        const std::lock_guard<std::mutex> lock(record().mutex);
        writers.whenShared = shared;
        if (writers.count < 2) return;
    }
    shared();
}

}  // namespace glr
