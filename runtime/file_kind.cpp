#include "runtime/file_kind.h"

#include "runtime/given_descriptors.h"
#include "runtime/run_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace glr {

namespace {

constexpr char kNoReader[] = "it is a FIFO nobody reads";
constexpr char kNoWriter[] = "it is a FIFO nobody writes to";
constexpr char kPipeNoReader[] = "it is a pipe nobody reads";

// The character devices of this major number are the memory devices.
constexpr unsigned kMemoryDevices = 1;

// Why a file of `mode` is refused, or "" when its kind is taken (whether a
// pipe has its peer is told apart). A socket the program was given is a
// stream as its standard output is.
std::string kindRefusal(mode_t mode, FileKinds kinds, bool given) {
    if (S_ISREG(mode)) return "";
    if (kinds == FileKinds::regular) return "not a regular file";
    if (S_ISCHR(mode) || S_ISFIFO(mode) || (given && S_ISSOCK(mode))) return "";
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file, character device or pipe";
}

// Why opening `path` failed with `error`: what the file is, where that is
// the cause (a directory or socket refuses the open, and so does a FIFO
// nobody reads when opened for writing without waiting), else the system's
// reason.
std::string openRefusal(int directoryFd, const std::string& path, int flags, FileKinds kinds, int error) {
    struct stat status {};
    const int follow = (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0;
    if ((error == ENXIO || error == EISDIR) && ::fstatat(directoryFd, path.c_str(), &status, follow) == 0) {
        const std::string refusal = kindRefusal(status.st_mode, kinds, false);
        if (!refusal.empty()) return refusal;
        if (S_ISFIFO(status.st_mode)) return kNoReader;
    }
    return std::strerror(error);
}

// Whether reading the pipe `fd` (open without waiting) waits for nobody:
// a writer holds it, bytes wait in it, or it is an anonymous pipe whose
// writers have all gone (it reads its end). A FIFO that no writer has opened
// is refused: an open that waits would hang on it. The byte read to tell
// goes to `readAhead`.
bool pipeHasWriter(int fd, std::string& readAhead) {
    char byte;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got == 1) readAhead.assign(1, byte);
    if (got != 0) return got == 1 || errno == EAGAIN;
    // At its end: an anonymous pipe whose writers have gone hangs up; a FIFO
    // that no writer has opened does not.
    pollfd state{fd, POLLIN, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP);
}

// Whether writing the pipe `fd` reaches a reader. A FIFO nobody reads fails
// to open without waiting, but an anonymous pipe (/proc/self/fd/N, a shell's
// process substitution) opens even when its readers have all gone; it then
// polls as an error.
bool pipeHasReader(int fd) {
    pollfd state{fd, POLLOUT, 0};
    return ::poll(&state, 1, 0) >= 0 && !(state.revents & POLLERR);
}

// The descriptor that `path` names by its number or as a standard stream
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N), else -1.
int namedDescriptor(const std::string& path) {
    static const std::pair<const char*, int> kStandardStreams[] = {
        {"/dev/stdin", STDIN_FILENO}, {"/dev/stdout", STDOUT_FILENO}, {"/dev/stderr", STDERR_FILENO}};
    for (const auto& [name, fd] : kStandardStreams)
        if (path == name) return fd;
    constexpr size_t kMaxDigits = 9;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = path.substr(prefix.size());
        const bool decimal = !number.empty() && number.size() <= kMaxDigits &&
                             number.find_first_not_of("0123456789") == std::string::npos;
        return decimal ? std::stoi(number) : -1;
    }
    return -1;
}

// A duplicate of the descriptor `named`, or -1 and why: one the program was
// not given (closed, or one of its own), or open only the other way than
// `flags` asks, fails as a write or read to it would.
int duplicateGiven(int named, int flags, std::string& reason) {
    int fd = -1;
    if (!isGivenDescriptor(named) || !isOpenFor(named, flags))
        reason = std::strerror(EBADF);
    else if ((fd = ::fcntl(named, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) < 0)
        reason = std::strerror(errno);
    return fd;
}

bool isAnonymousPipe(int fd) {
    struct statfs system {};
    return ::fstatfs(fd, &system) == 0 && system.f_type == PIPEFS_MAGIC;
}

// What `fd`, opened by another name, stands for: a given descriptor when it
// is a regular file written through one (standard output by a name of its
// own: written where standard output writes, never truncated), refused when
// it is a pipe only the program's own descriptors reach (/dev//fd/N names it
// as well as /dev/fd/N does).
void takeGivenOrRefuseOwn(OpenedFile& opened, int& fd, const struct stat& status, int flags) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    const int given = S_ISREG(status.st_mode) && writing ? givenDescriptorOn(status, flags) : -1;
    if (given >= 0) {
        ::close(fd);
        opened.given = true;
        fd = duplicateGiven(given, flags, opened.reason);
    } else if (isAnonymousPipe(fd) && isOnlyOwnFile(status, fd)) {
        opened.reason = std::strerror(EBADF);
    }
}

// Opens `path` by its name, or why not. A socket cannot be opened by a name:
// one that a given descriptor stands on (standard output otherwise spelt) is
// that descriptor, duplicated.
int openByName(int directoryFd, const std::string& path, int flags, FileKinds kinds, OpenedFile& opened) {
    const int fd =
        ::openat(directoryFd, path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    const int error = errno;
    struct stat status {};
    const bool socket = error == ENXIO && kinds == FileKinds::stream &&
                        ::fstatat(directoryFd, path.c_str(), &status, 0) == 0 && S_ISSOCK(status.st_mode);
    const int given = socket ? givenDescriptorOn(status, flags) : -1;
    if (given >= 0) {
        opened.given = true;
        return duplicateGiven(given, flags, opened.reason);
    }
    opened.reason = openRefusal(directoryFd, path, flags, kinds, error);
    return -1;
}

}  // namespace

bool writesNeverWait(const struct stat& status) {
    return S_ISREG(status.st_mode) || (S_ISCHR(status.st_mode) && major(status.st_rdev) == kMemoryDevices);
}

OpenedFile openFileOfKind(int directoryFd, const std::string& path, int flags, FileKinds kinds) {
    OpenedFile opened;
    const int named = namedDescriptor(path);
    opened.given = named >= 0;
    int fd = opened.given ? duplicateGiven(named, flags, opened.reason)
                          : openByName(directoryFd, path, flags, kinds, opened);
    if (fd < 0) return opened;
    struct stat status {};
    opened.reason =
        ::fstat(fd, &status) == 0 ? kindRefusal(status.st_mode, kinds, opened.given) : std::strerror(errno);
    if (opened.reason.empty() && !opened.given) takeGivenOrRefuseOwn(opened, fd, status, flags);
    if (fd < 0) return opened;
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    // A given pipe is open already: reading it waits for its writer as any
    // read of a pipe does.
    if (opened.reason.empty() && reading && !opened.given && S_ISFIFO(status.st_mode) &&
        !pipeHasWriter(fd, opened.readAhead))
        opened.reason = kNoWriter;
    if (opened.reason.empty() && !reading && S_ISFIFO(status.st_mode) && !pipeHasReader(fd))
        opened.reason = kPipeNoReader;
    // Before anything truncates it: an output is never one of the run's inputs.
    if (opened.reason.empty()) opened.reason = runFileRefusal(status, reading);
    const bool truncated = (flags & O_TRUNC) && S_ISREG(status.st_mode) && !opened.given;
    if (opened.reason.empty() && truncated && ::ftruncate(fd, 0) != 0) opened.reason = std::strerror(errno);
    if (!opened.reason.empty()) {
        ::close(fd);
        return opened;
    }
    // Reads and writes wait as usual from now on (a given descriptor's flags
    // are shared with whoever gave it, and left as they are: it may not wait).
    if (!opened.given) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (reading) noteRunInput(status);
    opened.fd = fd;
    opened.regular = S_ISREG(status.st_mode);
    opened.size = truncated ? 0 : static_cast<long long>(status.st_size);
    return opened;
}

}  // namespace glr
