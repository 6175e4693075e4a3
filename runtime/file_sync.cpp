/*
 * Wraps fsync in a retry loop and turns its outcome into an errno value.
 */
#include "runtime/file_sync.h"

#include <unistd.h>

#include <cerrno>

namespace glr {

int syncToDevice(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL ? 0 : errno;
}

}  // namespace glr
