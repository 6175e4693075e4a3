/*
 * Reads a regular file into memory under a byte bound and reports refusals and read errors in the
 * returned WholeFile. The size found at opening serves only to refuse early or to pick the first
 * buffer; the loop then reads until the end of the file or one byte past the bound.
 */
#include "runtime/whole_file.h"

#include "runtime/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace glr {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

WholeFile failed(WholeFile::Failure failure, std::string reason) {
    WholeFile file;
    file.failure = failure;
    file.reason = std::move(reason);
    return file;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, size_t limit) {
    const OpenedFile opened = openFileOfKind(AT_FDCWD, path, O_RDONLY, FileKinds::regular);
    if (opened.fd < 0) return failed(WholeFile::Failure::open, opened.reason);
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    if (static_cast<unsigned long long>(opened.size) > limit) {
        ::close(opened.fd);
        return failed(WholeFile::Failure::size, tooLarge);
    }
    WholeFile file;
    // The size may grow, or /proc may show none: read to the end, one byte
    // past the bound at most.
    file.bytes.resize(std::min(static_cast<size_t>(opened.size), limit) + 1);
    size_t done = 0;
    for (;;) {
        // With limit 100000, a file shown as size 0 can need buffers of 1, 65537 and 100001 bytes;
        // the last byte is what reveals a file over the bound.
        if (done == file.bytes.size()) file.bytes.resize(std::min(done + kReadChunk, limit + 1));
        const ssize_t got = ::read(opened.fd, &file.bytes[done], file.bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // The message is taken before close can change errno, and the bytes read so far are
            // dropped.
            if (got < 0) file = failed(WholeFile::Failure::read, std::strerror(errno));
            break;
        }
        done += static_cast<size_t>(got);
        if (done > limit) {
            file = failed(WholeFile::Failure::size, tooLarge);
            break;
        }
    }
    ::close(opened.fd);
    // A failure holds no bytes, and resizing it would fill it with zeros.
    if (file.failure == WholeFile::Failure::none) file.bytes.resize(done);
    return file;
}

}  // namespace glr
