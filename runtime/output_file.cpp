#include "runtime/output_file.h"

#include "runtime/file_kind.h"
#include "runtime/interruption.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glr {

namespace {

// How often a write that waits for its reader looks for a stop.
constexpr int kStopCheckMs = 100;

}  // namespace

HeldOutputFile::HeldOutputFile(const std::string& path) {
    const OpenedFile opened = openFileOfKind(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, FileKinds::stream);
    fd_ = opened.fd;
    regular_ = opened.regular;
    terminal_ = fd_ >= 0 && ::isatty(fd_) == 1;
    problem_ = opened.reason;
}

HeldOutputFile::HeldOutputFile(GivenDescriptor given) {
    fd_ = ::fcntl(given.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
        problem_ = std::strerror(errno);
        letGo();
        return;
    }
    regular_ = S_ISREG(status.st_mode);
    terminal_ = ::isatty(fd_) == 1;
}

HeldOutputFile::~HeldOutputFile() {
    letGo();
}

bool HeldOutputFile::write(const char* data, size_t size) {
    while (fd_ >= 0 && size > 0) {
        if (!waitUntilWritable()) {
            problem_ = "it took no output until the stop";
            givenUp_ = true;
            letGo();
            return false;
        }
        // A pipe that polls writable takes PIPE_BUF bytes without waiting.
        const size_t chunk = regular_ ? size : std::min<size_t>(size, PIPE_BUF);
        const ssize_t written = ::write(fd_, data, chunk);
        // A descriptor given without waiting (O_NONBLOCK) waits in the poll.
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (written <= 0) {
            // A write that takes nothing and names no error: the device is full.
            const int error = written < 0 ? errno : ENOSPC;
            problem_ = std::strerror(error);
            letGo();
            errno = error;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool HeldOutputFile::waitUntilWritable() {
    if (regular_) return true;
    for (;;) {
        pollfd state{fd_, POLLOUT, 0};
        const int ready = ::poll(&state, 1, kStopCheckMs);
        // An error or a hang-up shows in the write that follows.
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
        if (interrupted()) return false;
    }
}

void HeldOutputFile::letGo() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace glr
