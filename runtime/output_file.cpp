#include "runtime/output_file.h"

#include "runtime/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glr {

HeldOutputFile::HeldOutputFile(const std::string& path) {
    const OpenedFile opened = openFileOfKind(AT_FDCWD, path, O_WRONLY | O_CREAT, FileKinds::stream);
    fd_ = opened.fd;
    problem_ = opened.reason;
    if (opened.regular && ::ftruncate(fd_, 0) != 0) {
        problem_ = std::strerror(errno);
        letGo();
    }
}

HeldOutputFile::~HeldOutputFile() {
    letGo();
}

bool HeldOutputFile::write(const char* data, size_t size) {
    while (fd_ >= 0 && size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes nothing and names no error: the device is full.
            problem_ = std::strerror(written < 0 ? errno : ENOSPC);
            letGo();
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void HeldOutputFile::letGo() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace glr
