// Image files on the simulation host, read in pieces or whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "opal/data/opal_instance_image.h"

namespace opal {
namespace r0main {

namespace {

// Closes the descriptor when it leaves scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

int openRegularImageFile(const std::string& path) {
    // Without blocking: a FIFO or a device would otherwise hold the thread in
    // open for ever. Only a regular file has a size to take.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file.release();
}

ImageFile::~ImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

OpalErrorCode ImageFile::open(const std::string& path) {
    FileDescriptor file(openRegularImageFile(path));
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) return E_error_opening_file;
    if (static_cast<uint64_t>(status.st_size) > kMaxImageBytes) return E_data_size_error;
    size_ = static_cast<uint64_t>(status.st_size);
    fd_ = file.release();
    return E_ok;
}

OpalErrorCode ImageFile::read(uint8_t* piece, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd_, piece + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return E_io_error;
        done += static_cast<size_t>(got);
    }
    return E_ok;
}

OpalErrorCode readImageFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    ImageFile file;
    OpalErrorCode code = file.open(path);
    if (code != E_ok) return code;
    bytes.resize(static_cast<size_t>(file.size()));
    code = file.read(bytes.data(), bytes.size());
    if (code != E_ok) bytes.clear();
    return code;
}

}  // namespace r0main
}  // namespace opal
