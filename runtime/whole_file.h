// Reading a file a user names whole (a configuration file, an image): only a
// regular file is taken (opened through openFileOfKind, so nothing waits in
// the open or reads for ever), and only up to a bound.
#pragma once

#include <cstddef>
#include <string>

namespace glr {

struct WholeFile {
    enum class Failure {
        none,
        // It could not be opened, or is not a regular file.
        open,
        // It holds more than the bound.
        size,
        // A read failed (a file of /proc that cannot be read, a disk error).
        read,
    };
    std::string bytes;
    Failure failure = Failure::none;
    // Why it failed: the system's reason or what the file is.
    std::string reason;
};

// The bytes of the regular file `path` (relative to the working folder), at
// most `limit` of them. What /proc shows as size 0 is read to its end too.
WholeFile readWholeFile(const std::string& path, size_t limit);

}  // namespace glr
