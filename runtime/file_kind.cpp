#include "runtime/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glr {

namespace {

bool isTakenKind(int fd, const struct stat& status, FileKinds kinds) {
    if (S_ISREG(status.st_mode)) return true;
    return kinds == FileKinds::regularOrStream && (S_ISFIFO(status.st_mode) || ::isatty(fd) == 1);
}

}  // namespace

OpenedFile openFileOfKind(int directoryFd, const std::string& path, int flags, FileKinds kinds) {
    const int fd = ::openat(directoryFd, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return {-1, false, 0, std::strerror(errno)};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return {-1, false, 0, reason};
    }
    if (!isTakenKind(fd, status, kinds)) {
        ::close(fd);
        return {-1, false, 0,
                kinds == FileKinds::regular ? "not a regular file" : "not a regular file, terminal or pipe"};
    }
    // Reads and writes wait as usual from now on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, S_ISREG(status.st_mode), static_cast<long long>(status.st_size), ""};
}

}  // namespace glr
