// Opening a file where a FIFO or a device could stand instead: the open
// never waits for a peer (O_NONBLOCK, cleared again once open), and fstat
// decides whether the kind of file is one the caller takes.
#pragma once

#include <string>

namespace glr {

enum class FileKinds {
    regular,          // regular files only
    regularOrStream,  // also a terminal or a pipe, as standard output may be
};

struct OpenedFile {
    // The descriptor (close-on-exec), or -1.
    int fd = -1;
    // A regular file (not a terminal or pipe), and its size when opened.
    bool regular = false;
    long long size = 0;
    // Why it was not opened: the system's reason, or that the kind is wrong.
    std::string reason;
};

// Opens `path` with `flags` (O_RDONLY, O_WRONLY | O_CREAT, ...; never O_TRUNC:
// a file is truncated only once it is known to be regular) relative to
// `directoryFd` (AT_FDCWD for the working folder). A kind the caller does
// not take is closed again.
OpenedFile openFileOfKind(int directoryFd, const std::string& path, int flags, FileKinds kinds);

}  // namespace glr
