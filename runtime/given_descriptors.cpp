#include "runtime/given_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace glr {

namespace {

// Without /proc the descriptors below this are probed.
constexpr int kProbedDescriptors = 1024;

// Calls `visit` with every descriptor open now.
template <class Visit>
void forEachOpenDescriptor(Visit visit) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        for (int fd = 0; fd < kProbedDescriptors; ++fd)
            if (::fcntl(fd, F_GETFD) >= 0) visit(fd);
        return;
    }
    const int listing = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd != listing) visit(static_cast<int>(fd));
    }
    ::closedir(folder);
}

// The descriptors open when this copy of the code was loaded, sorted; never
// torn down, as files are opened while the process ends.
const std::vector<int>& descriptorsAtStart() {
    static const std::vector<int>* const noted = [] {
        auto* open = new std::vector<int>;
        forEachOpenDescriptor([open](int fd) { open->push_back(fd); });
        std::sort(open->begin(), open->end());
        return open;
    }();
    return *noted;
}

// Noted before anything of the program's opens a file.
__attribute__((constructor(101))) void noteDescriptorsAtStart() {
    descriptorsAtStart();
}

bool closedOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    return flags < 0 || (flags & FD_CLOEXEC);
}

bool sameFile(int fd, const struct stat& status) {
    struct stat other {};
    return ::fstat(fd, &other) == 0 && other.st_dev == status.st_dev && other.st_ino == status.st_ino;
}

}  // namespace

bool isOpenFor(int fd, int flags) {
    const int status = ::fcntl(fd, F_GETFL);
    const int access = status & O_ACCMODE;
    return status >= 0 && (access == O_RDWR || access == (flags & O_ACCMODE));
}

bool isGivenDescriptor(int fd) {
    const std::vector<int>& given = descriptorsAtStart();
    return std::binary_search(given.begin(), given.end(), fd) && !closedOnExec(fd);
}

int givenDescriptorOn(const struct stat& status, int flags) {
    for (const int fd : descriptorsAtStart())
        if (isGivenDescriptor(fd) && isOpenFor(fd, flags) && sameFile(fd, status)) return fd;
    return -1;
}

bool isOnlyOwnFile(const struct stat& status, int except) {
    for (const int fd : descriptorsAtStart())
        if (isGivenDescriptor(fd) && sameFile(fd, status)) return false;
    bool found = false;
    forEachOpenDescriptor(
        [&](int fd) { found = found || (fd != except && closedOnExec(fd) && sameFile(fd, status)); });
    return found;
}

}  // namespace glr
