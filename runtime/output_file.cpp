#include "runtime/output_file.h"

#include "runtime/file_kind.h"
#include "runtime/interruption.h"
#include "runtime/output_writers.h"
#include "runtime/run_files.h"
#include "runtime/stoppable_write.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glr {

namespace {

// How often a write that waits for its reader looks for a stop.
constexpr int kStopCheckMs = 100;

constexpr const char* kGivenUp = "it took no output for 1 s after the stop";
// A terminal closed (hung up), which is what stops the run at a SIGHUP.
constexpr const char* kHungUp = "the terminal was closed";
static_assert(kStallAfterStop == std::chrono::seconds{1}, "the text names the time");

// Whether opening `fd` again by its /proc name gives the same open file: a
// pipe or FIFO does, and so does a terminal other than a pseudo-terminal's
// master, which opens as /dev/ptmx, a new pair. Any other device may be one
// that makes a new file at each open.
bool reopensAsItself(int fd, const struct stat& status) {
    int number = 0;
    return S_ISFIFO(status.st_mode) || (::isatty(fd) == 1 && ::ioctl(fd, TIOCGPTN, &number) != 0);
}

// A description of its own of the pipe or terminal that `fd` (given for
// writing) is, so that its flags are the program's to set; -1 when it cannot
// be had apart or is another file by now.
int reopenApart(int fd) {
    struct stat given {};
    if (::fstat(fd, &given) != 0 || !reopensAsItself(fd, given)) return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int opened = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) return -1;
    struct stat own {};
    const bool same = ::fstat(opened, &own) == 0 && given.st_dev == own.st_dev &&
                      given.st_ino == own.st_ino && given.st_rdev == own.st_rdev;
    // Never on a standard stream's number, which a program started without it leaves free.
    const int apart = same ? ::fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : -1;
    ::close(opened);
    return apart;
}

}  // namespace

HeldOutputFile::HeldOutputFile(const std::string& path) {
    // A regular file is truncated as one of the run's outputs.
    const OpenedFile opened = openFileOfKind(AT_FDCWD, path, O_WRONLY | O_CREAT, FileKinds::stream);
    problem_ = opened.reason;
    terminal_ = opened.fd >= 0 && ::isatty(opened.fd) == 1;
    if (opened.fd < 0) return;
    if (opened.regular) {
        fd_ = opened.fd;
        joinOutputs(path, opened.given);
    } else if (opened.given) {
        struct stat status {};
        ::fstat(opened.fd, &status);
        holdGiven(opened.fd, status);
    } else {
        // Opened by its name: the description is the program's own.
        fd_ = opened.fd;
        mode_ = ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK) == 0 ? Mode::withoutWaiting
                                                                               : Mode::pollFirst;
    }
    joinWriters();
}

HeldOutputFile::HeldOutputFile(GivenDescriptor given) {
    // One closed, or given only for reading, takes no output (and would never poll writable).
    const int access = ::fcntl(given.fd, F_GETFL) & O_ACCMODE;
    if (access != O_WRONLY && access != O_RDWR) {
        error_ = EBADF;
        problem_ = std::strerror(error_);
        return;
    }
    const int fd = ::fcntl(given.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        error_ = errno;
        problem_ = std::strerror(error_);
        if (fd >= 0) ::close(fd);
        return;
    }
    terminal_ = ::isatty(fd) == 1;
    holdGiven(fd, status);
    joinWriters();
}

HeldOutputFile::~HeldOutputFile() {
    letGo();
}

void HeldOutputFile::joinOutputs(const std::string& path, bool given) {
    struct stat status {};
    output_ = ::fstat(fd_, &status) == 0 ? joinRunOutput(fd_, status, path, given) : nullptr;
    if (output_) return;
    error_ = errno;
    problem_ = std::strerror(error_);
    letGo();
}

void HeldOutputFile::joinWriters() {
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0) writers_ = joinOutputWriters(fd_, status);
}

void HeldOutputFile::holdGiven(int fd, const struct stat& status) {
    fd_ = fd;
    if (writesNeverWait(status)) return;
    if (S_ISSOCK(status.st_mode)) {
        mode_ = Mode::socket;
        return;
    }
    // A given description's flags belong to whoever gave it.
    const int apart = reopenApart(fd);
    if (apart >= 0) {
        ::close(fd);
        fd_ = apart;
        mode_ = Mode::withoutWaiting;
        return;
    }
    // One given without waiting says itself when its reader is behind.
    if (::fcntl(fd, F_GETFL) & O_NONBLOCK) {
        mode_ = Mode::withoutWaiting;
        return;
    }
    mode_ = Mode::stoppable;
    stoppable_ = std::make_unique<StoppableWriter>();
}

bool HeldOutputFile::write(const char* data, size_t size) {
    if (output_ && mayWait_ && fd_ >= 0) {
        std::string refusal;
        if (keepWhileWaiting(*output_, data, size, refusal)) return true;
        // Settled: it waits no more.
        mayWait_ = false;
        if (!refusal.empty()) {
            problem_ = refusal;
            letGo();
            errno = 0;
            return false;
        }
    }
    while (fd_ >= 0 && size > 0) {
        if (mode_ == Mode::pollFirst && !waitForReader()) return giveUp(kGivenUp);
        const ssize_t written = writeSome(data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
            stalledSince_.reset();
            continue;
        }
        // Nothing taken yet: a description without waiting (the program's
        // own, or given so) waits here, and so does a stoppable write woken at a stop.
        const bool woken = mode_ == Mode::stoppable && errno == EINTR && interrupted();
        const bool waits = written < 0 && (errno == EAGAIN || woken);
        if (waits && !waitForReader()) return giveUp(kGivenUp);
        if (waits || (written < 0 && errno == EINTR)) continue;
        if (written < 0 && errno == EIO && interrupted()) return giveUp(kHungUp);
        // A write that takes nothing and names no error: the device is full.
        return fail(written < 0 ? errno : ENOSPC);
    }
    return true;
}

bool HeldOutputFile::shared() const {
    return writers_ && outputShared(*writers_);
}

void HeldOutputFile::whenShared(void (*shared)()) {
    if (writers_) whenOutputShared(*writers_, shared);
}

bool HeldOutputFile::giveUp(const char* why) {
    problem_ = why;
    givenUp_ = true;
    letGo();
    return false;
}

bool HeldOutputFile::fail(int error) {
    error_ = error;
    problem_ = std::strerror(error);
    letGo();
    errno = error;
    return false;
}

ssize_t HeldOutputFile::writeSome(const char* data, size_t size) {
    switch (mode_) {
        case Mode::socket:
            return ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        case Mode::stoppable:
            return stoppable_->write(fd_, data, size);
        case Mode::pollFirst:
            // A pipe that polls writable takes PIPE_BUF bytes without waiting.
            return ::write(fd_, data, std::min<size_t>(size, PIPE_BUF));
        default:
            return ::write(fd_, data, size);
    }
}

bool HeldOutputFile::waitForReader() {
    for (;;) {
        if (interrupted()) {
            const auto now = std::chrono::steady_clock::now();
            if (!stalledSince_) stalledSince_ = now;
            if (now - *stalledSince_ >= kStallAfterStop) return false;
        }
        pollfd state{fd_, POLLOUT, 0};
        const int ready = ::poll(&state, 1, kStopCheckMs);
        // An error or a hang-up shows in the write that follows.
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    }
}

void HeldOutputFile::letGo() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (output_) leaveRunOutput(output_);
    output_ = nullptr;
    if (writers_) leaveOutputWriters(writers_);
    writers_ = nullptr;
}

}  // namespace glr
