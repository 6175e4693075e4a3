#include "runtime/output_file.h"

#include "runtime/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

namespace glr {

HeldOutputFile::HeldOutputFile(const std::string& path) {
    const OpenedFile opened = openFileOfKind(AT_FDCWD, path, O_WRONLY | O_CREAT, FileKinds::stream);
    fd_ = opened.fd;
    problem_ = opened.reason;
}

HeldOutputFile::~HeldOutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace glr
