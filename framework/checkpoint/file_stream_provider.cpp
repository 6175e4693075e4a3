/*
 * Serves streams as files, using the file descriptor itself as the handle. A map remembers the
 * name of each open stream and whether it was opened for writing; read, write and close act only
 * on handles found there. Failures to make, write or sync a file end up in one message that
 * syncWrites turns into the final verdict, so it belongs after the last write.
 */
#include "framework/checkpoint/file_stream_provider.h"

#include "runtime/file_kind.h"
#include "runtime/file_sync.h"
#include "runtime/text/shown_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace cp {

FileStreamProvider::FileStreamProvider(std::string directory) : directory_(std::move(directory)) {}

FileStreamProvider::FileStreamProvider(int directoryFd, std::string directory)
    : directoryFd_(directoryFd), directory_(std::move(directory)) {}

FileStreamProvider::~FileStreamProvider() {
    // Nothing is synced here: written data reaches the device by an earlier close() or
    // syncWrites().
    for (const auto& [descriptor, stream] : handles_) ::close(descriptor);
    if (directoryFd_ >= 0) ::close(directoryFd_);
}

bool FileStreamProvider::isPlainName(const std::string& name) {
    // A name that came in as a C string cannot hold a zero byte; that test matters to callers that
    // pass a std::string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string FileStreamProvider::pathOf(const char* name) const {
    return (std::filesystem::path(directory_) / name).string();
}

bool FileStreamProvider::exists(const char* name) {
    if (name == nullptr || !isPlainName(name)) return false;
    std::string reason;
    const int descriptor = openFile(name, O_RDONLY, reason);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

int FileStreamProvider::openFile(const char* name, int flags, std::string& reason) const {
    // With a directory descriptor the bare name is resolved relative to it; otherwise the full
    // path is built and links are followed.
    const glr::OpenedFile opened =
        directoryFd_ >= 0
            ? glr::openFileOfKind(directoryFd_, name, flags | O_NOFOLLOW, glr::FileKinds::regular)
            : glr::openFileOfKind(AT_FDCWD, pathOf(name), flags, glr::FileKinds::regular);
    reason = opened.reason;
    return opened.fd;
}

void FileStreamProvider::noteWriteFailure(const char* what, const std::string& path,
                                          const std::string& reason) {
    // Only the first failure is kept, since later ones are often its consequences.
    if (writeFailure_.empty()) writeFailure_ = std::string(what) + " " + glr::quoted(path) + ": " + reason;
}

int32_t FileStreamProvider::open(const char* name, int32_t mode) {
    if (name == nullptr || !isPlainName(name) || (mode != READ && mode != WRITE)) return -1;
    int flags = O_RDONLY;
    if (mode == WRITE) {
        std::error_code error;
        // A directory that already exists is no error. With a directory descriptor this step is
        // skipped and `error` stays clear.
        if (directoryFd_ < 0) std::filesystem::create_directories(directory_, error);
        if (error) {
            noteWriteFailure("cannot make", directory_, error.message());
            return -1;
        }
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    }
    std::string reason;
    const int descriptor = openFile(name, flags, reason);
    if (descriptor < 0) {
        // A failed open for reading is told by -1 alone; writeFailure() covers writing only.
        if (mode == WRITE) noteWriteFailure("cannot make", pathOf(name), reason);
        return -1;
    }
    handles_.emplace(descriptor, OpenStream{name, mode == WRITE});
    return descriptor;
}

void FileStreamProvider::sync(int descriptor, const std::string& path) {
    if (const int error = glr::syncToDevice(descriptor); error != 0)
        noteWriteFailure("cannot sync", path, std::strerror(error));
}

void FileStreamProvider::close(int32_t handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return;
    // The sync needs both the open descriptor and the name in the map entry, so it comes before
    // the erase and the close.
    if (found->second.written) sync(handle, pathOf(found->second.name.c_str()));
    handles_.erase(found);
    ::close(handle);
}

bool FileStreamProvider::syncWrites() {
    for (const auto& [descriptor, stream] : handles_)
        if (stream.written) sync(descriptor, pathOf(stream.name.c_str()));
    // Syncing a file does not by itself make a newly created directory entry durable, so the
    // directory is synced too.
    if (directoryFd_ >= 0) sync(directoryFd_, directory_);
    return writeFailure_.empty();
}

int32_t FileStreamProvider::read(int32_t handle, void* buffer, int32_t count) {
    if (!isOpen(handle) || buffer == nullptr || count < 0) return -1;
    ssize_t got;
    // A signal may interrupt the call before any byte is transferred; it is then simply repeated.
    do {
        got = ::read(handle, buffer, static_cast<size_t>(count));
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int32_t>(got);
}

int32_t FileStreamProvider::write(int32_t handle, const void* buffer, int32_t count) {
    if (!isOpen(handle) || buffer == nullptr || count < 0) return -1;
    ssize_t put;
    do {
        put = ::write(handle, buffer, static_cast<size_t>(count));
    } while (put < 0 && errno == EINTR);
    // A write that takes nothing and names no error: the file system is full.
    if (put < 0 || (put == 0 && count > 0)) {
        noteWriteFailure("cannot write", pathOf(handles_.at(handle).name.c_str()),
                         std::strerror(put < 0 ? errno : ENOSPC));
        return -1;
    }
    // May be less than `count`: if 60 of 100 bytes were taken, the caller has to write the
    // remaining 40 itself.
    return static_cast<int32_t>(put);
}

}  // namespace cp
