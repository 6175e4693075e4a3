#include "runtime/output_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether `status` is the file behind one of the standard outputs.
bool isStandardOutput(const struct stat& status) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat standard {};
        if (fstat(fd, &standard) == 0 && standard.st_dev == status.st_dev && standard.st_ino == status.st_ino)
            return true;
    }
    return false;
}

std::string problemOf(const struct stat& status) {
    if (S_ISREG(status.st_mode) || S_ISCHR(status.st_mode)) return "";
    if (S_ISFIFO(status.st_mode) && isStandardOutput(status)) return "";
    return S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file";
}

}  // namespace

std::string outputFileProblem(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat status {};
        // A pipe nobody reads refuses a writer that does not wait (ENXIO);
        // a directory refuses any writer (EISDIR).
        if ((error == ENXIO || error == EISDIR) && stat(path.c_str(), &status) == 0) {
            const std::string problem = problemOf(status);
            if (!problem.empty()) return problem;
        }
        return std::strerror(error);
    }
    struct stat status {};
    const std::string problem = fstat(fd, &status) == 0 ? problemOf(status) : std::strerror(errno);
    close(fd);
    return problem;
}
