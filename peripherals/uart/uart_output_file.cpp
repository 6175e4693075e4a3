#include "peripherals/uart/uart_output_file.h"

#include "runtime/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace loom::periph {

bool UartOutputFile::open(const std::string& name) {
    close();
    if (name == "-") {
        file_ = stdout;
        return true;
    }
    const glr::OpenedFile opened =
        glr::openFileOfKind(AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC, glr::FileKinds::stream);
    whyNotOpened_ = opened.reason;
    if (opened.fd < 0) return false;
    if ((file_ = ::fdopen(opened.fd, "wb")) == nullptr) {
        whyNotOpened_ = std::strerror(errno);
        ::close(opened.fd);
        return false;
    }
    return true;
}

bool UartOutputFile::close() {
    bool written = true;
    if (file_ && file_ != stdout) written = std::fclose(file_) == 0;
    file_ = nullptr;
    return written;
}

bool UartOutputFile::put(uint8_t c, bool unbuffered) {
    if (!file_) return true;
    const bool written = c == 0 ? std::fputs("<NUL>", file_) != EOF : std::fputc(c, file_) != EOF;
    return written && (!unbuffered || flush());
}

bool UartOutputFile::flush() {
    return !file_ || std::fflush(file_) == 0;
}

}  // namespace loom::periph
