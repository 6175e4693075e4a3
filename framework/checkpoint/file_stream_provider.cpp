#include "framework/checkpoint/file_stream_provider.h"

#include "runtime/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace cp {

FileStreamProvider::FileStreamProvider(std::string directory) : directory_(std::move(directory)) {}

FileStreamProvider::FileStreamProvider(int directoryFd, std::string directory)
    : directoryFd_(directoryFd), directory_(std::move(directory)) {}

FileStreamProvider::~FileStreamProvider() {
    for (int32_t descriptor : handles_) ::close(descriptor);
    if (directoryFd_ >= 0) ::close(directoryFd_);
}

bool FileStreamProvider::isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string FileStreamProvider::pathOf(const char* name) const {
    return (std::filesystem::path(directory_) / name).string();
}

bool FileStreamProvider::exists(const char* name) {
    if (name == nullptr || !isPlainName(name)) return false;
    const int descriptor = openFile(name, O_RDONLY);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

int FileStreamProvider::openFile(const char* name, int flags) const {
    const glr::OpenedFile opened =
        directoryFd_ >= 0
            ? glr::openFileOfKind(directoryFd_, name, flags | O_NOFOLLOW, glr::FileKinds::regular)
            : glr::openFileOfKind(AT_FDCWD, pathOf(name), flags, glr::FileKinds::regular);
    return opened.fd;
}

int32_t FileStreamProvider::open(const char* name, int32_t mode) {
    if (name == nullptr || !isPlainName(name) || (mode != READ && mode != WRITE)) return -1;
    int flags = O_RDONLY;
    if (mode == WRITE) {
        std::error_code error;
        if (directoryFd_ < 0) std::filesystem::create_directories(directory_, error);
        if (error) return -1;
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    }
    const int descriptor = openFile(name, flags);
    if (descriptor < 0) return -1;
    handles_.insert(descriptor);
    return descriptor;
}

void FileStreamProvider::close(int32_t handle) {
    if (handles_.erase(handle) != 0) ::close(handle);
}

int32_t FileStreamProvider::read(int32_t handle, void* buffer, int32_t count) {
    if (!isOpen(handle) || buffer == nullptr || count < 0) return -1;
    ssize_t got;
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
    return put < 0 ? -1 : static_cast<int32_t>(put);
}

}  // namespace cp
