#include "peripherals/uart/uart_output_file.h"

#include "runtime/held_standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace loom::periph {

namespace {

// Buffered output goes to the file once this much waits.
constexpr size_t kBufferBytes = 4096;
constexpr char kNul[] = "<NUL>";

}  // namespace

bool UartOutputFile::open(const std::string& name) {
    close();
    if (name == "-") {
        toStandardOutput_ = true;
        return true;
    }
    whyNotOpened_ = file_.emplace(name).problem();
    if (whyNotOpened_.empty()) return true;
    file_.reset();
    return false;
}

bool UartOutputFile::close() {
    const bool written = flush();
    toStandardOutput_ = false;
    file_.reset();
    pending_.clear();
    return written;
}

bool UartOutputFile::put(uint8_t c, bool unbuffered) {
    if (toStandardOutput_) {
        errno = 0;
        const bool written = c == 0 ? std::fputs(kNul, stdout) != EOF : std::fputc(c, stdout) != EOF;
        if (!written) standardOutputFailed();
        return written && (!unbuffered || flush());
    }
    if (!file_) return true;
    if (c == 0)
        pending_ += kNul;
    else
        pending_ += static_cast<char>(c);
    return (!unbuffered && pending_.size() < kBufferBytes) || flush();
}

bool UartOutputFile::flush() {
    if (toStandardOutput_) {
        errno = 0;
        if (std::fflush(stdout) == 0) return true;
        standardOutputFailed();
        return false;
    }
    if (!file_ || pending_.empty()) return true;
    const bool written = file_->write(pending_.data(), pending_.size());
    pending_.clear();
    if (written) return true;
    whyNotWritten_ = file_->problem();
    givenUp_ = file_->givenUp();
    return false;
}

void UartOutputFile::standardOutputFailed() {
    whyNotWritten_ = std::strerror(errno);
    givenUp_ = glr::standardOutputGivenUp();
}

}  // namespace loom::periph
