#include "peripherals/uart/uart_output_file.h"

#include "runtime/held_standard_streams.h"
#include "runtime/process_exit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace loom::periph {

namespace {

// Buffered output goes to the file once this much waits.
constexpr size_t kBufferBytes = 4096;
constexpr char kNul[] = "<NUL>";

// The open files, for the exit steps: plain storage that no destructor
// tears down, as the steps run while the process ends.
std::mutex g_heldMutex;
UartOutputFile* g_firstHeld = nullptr;

}  // namespace

bool UartOutputFile::open(const std::string& name) {
    close();
    if (name == "-") {
        toStandardOutput_ = true;
        return true;
    }
    const std::lock_guard<std::recursive_mutex> busy(busy_);
    whyNotOpened_ = file_.emplace(name).problem();
    if (whyNotOpened_.empty()) {
        holdAtExit();
        return true;
    }
    file_.reset();
    return false;
}

bool UartOutputFile::close() {
    const bool written = flush();
    const std::lock_guard<std::recursive_mutex> busy(busy_);
    if (file_) letGoAtExit();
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
    const std::lock_guard<std::recursive_mutex> busy(busy_);
    if (!file_) return true;
    if (c == 0)
        pending_ += kNul;
    else
        pending_ += static_cast<char>(c);
    // A terminal shows each line as it ends; a file another output writes
    // too gets each line as it ends, so that the lines of both land in the
    // order they were made.
    const bool lineEnds = c == '\n' && (file_->terminal() || file_->shared());
    return (!unbuffered && !lineEnds && pending_.size() < kBufferBytes) || flushFile();
}

bool UartOutputFile::flush() {
    if (toStandardOutput_) {
        errno = 0;
        if (std::fflush(stdout) == 0) return true;
        standardOutputFailed();
        return false;
    }
    const std::lock_guard<std::recursive_mutex> busy(busy_);
    return flushFile();
}

bool UartOutputFile::flushFile() {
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

void UartOutputFile::holdAtExit() {
    static std::once_flag stepAdded;
    std::call_once(stepAdded, [] { addExitStep(flushAllAtExit, "the UART files' end"); });
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    nextHeld_ = g_firstHeld;
    if (nextHeld_) nextHeld_->previousHeld_ = this;
    g_firstHeld = this;
}

void UartOutputFile::letGoAtExit() {
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    (previousHeld_ ? previousHeld_->nextHeld_ : g_firstHeld) = nextHeld_;
    if (nextHeld_) nextHeld_->previousHeld_ = previousHeld_;
    previousHeld_ = nextHeld_ = nullptr;
}

void UartOutputFile::flushAllAtExit() {
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    for (UartOutputFile* file = g_firstHeld; file; file = file->nextHeld_) {
        const std::unique_lock<std::recursive_mutex> busy(file->busy_, std::try_to_lock);
        if (busy) file->flushFile();
    }
}

}  // namespace loom::periph
