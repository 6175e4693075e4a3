#include "peripherals/uart/uart_input_file.h"

#include "runtime/file_kind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace loom::periph {

namespace {

constexpr std::string_view kCommandWord = "WaitForPrompt";
// The most one read takes from the file.
constexpr size_t kReadBytes = 4096;

bool isWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

size_t skipBlanks(std::string_view text, size_t at) {
    while (at < text.size() && isWhiteSpace(text[at])) ++at;
    return at;
}

// Whether `text` and `whole` agree over the shorter one's length.
bool agreeSoFar(std::string_view text, std::string_view whole) {
    const size_t length = std::min(text.size(), whole.size());
    return text.substr(0, length) == whole.substr(0, length);
}

}  // namespace

std::string promptOfCommand(std::string_view line, const std::string& escapeSequence) {
    // The line as a C text: a NUL byte ends it.
    const std::string_view text = line.substr(0, line.find('\0'));
    if (text.substr(0, escapeSequence.size()) != escapeSequence) return {};
    size_t at = skipBlanks(text, escapeSequence.size());
    if (text.substr(at, kCommandWord.size()) != kCommandWord) return {};
    at = skipBlanks(text, at + kCommandWord.size());
    return std::string(text.substr(at));
}

bool mayBecomeCommand(std::string_view start, const std::string& escapeSequence) {
    const size_t nul = start.find('\0');
    // What follows a NUL byte does not count: the command is known.
    if (nul != std::string_view::npos) return !promptOfCommand(start, escapeSequence).empty();
    if (!agreeSoFar(start, escapeSequence)) return false;
    if (start.size() <= escapeSequence.size()) return true;
    // The prompt text comes once the word is whole, up to the line's end.
    return agreeSoFar(start.substr(skipBlanks(start, escapeSequence.size())), kCommandWord);
}

bool UartInputFile::open(const std::string& path, const std::string& escapeSequence) {
    close();
    const glr::OpenedFile opened = glr::openFileOfKind(AT_FDCWD, path, O_RDONLY, glr::FileKinds::stream);
    whyNotOpened_ = opened.reason;
    fd_ = opened.fd;
    regular_ = opened.regular;
    kept_ = opened.readAhead;
    escapeSequence_ = escapeSequence;
    return fd_ >= 0;
}

void UartInputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    endSeen_ = false;
    skippingWhiteSpace_ = false;
    kept_.clear();
    keptAt_ = 0;
}

bool UartInputFile::hasMore() const {
    return fd_ >= 0 && (keptAt_ < kept_.size() || !endSeen_);
}

bool UartInputFile::readAvailable() {
    if (fd_ < 0 || endSeen_) return false;
    // A read of a pipe, a terminal or a device is made only when it has
    // something (or its end) to tell; a regular file always has.
    pollfd state{fd_, POLLIN, 0};
    if (!regular_ && ::poll(&state, 1, 0) != 1) return false;
    char bytes[kReadBytes];
    const ssize_t got = ::read(fd_, bytes, sizeof bytes);
    if (got > 0) {
        kept_.erase(0, keptAt_);
        keptAt_ = 0;
        kept_.append(bytes, static_cast<size_t>(got));
        return true;
    }
    // Nothing there after all (a descriptor given without waiting, whose
    // bytes another reader took) or a signal: the bytes may still come.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    endSeen_ = true;
    return false;
}

int UartInputFile::take() {
    if (keptAt_ == kept_.size() && !readAvailable()) return EOF;
    return static_cast<unsigned char>(kept_[keptAt_++]);
}

size_t UartInputFile::lineAheadLength() const {
    const std::string_view ahead = std::string_view(kept_).substr(keptAt_, MAX_LINE);
    const size_t end = ahead.find_first_of("\r\n");
    if (end != std::string_view::npos) return end;
    return ahead.size() == MAX_LINE || endSeen_ ? ahead.size() : std::string_view::npos;
}

bool UartInputFile::skipWhiteSpace() {
    while (skippingWhiteSpace_) {
        const bool kept = keptAt_ < kept_.size() || readAvailable();
        if (!kept) return endSeen_;
        if (!isWhiteSpace(kept_[keptAt_]))
            skippingWhiteSpace_ = false;
        else
            ++keptAt_;
    }
    return true;
}

UartInputFile::Line UartInputFile::readCommandLine() {
    while (lineAheadLength() == std::string::npos && readAvailable()) {
    }
    // Known now: the end of the file, seen by the last read, ends a line too.
    const size_t length = lineAheadLength();
    const std::string_view ahead = std::string_view(kept_).substr(keptAt_, length);
    if (length == std::string::npos)
        return mayBecomeCommand(ahead, escapeSequence_) ? Line::NotYetKnown : Line::Ordinary;
    const std::string prompt = promptOfCommand(ahead, escapeSequence_);
    if (prompt.empty()) {
        // Delivered from the bytes kept, and the end is looked for again
        // after them, as a file sought back would have it.
        endSeen_ = false;
        return Line::Ordinary;
    }
    keptAt_ += length;
    skippingWhiteSpace_ = true;
    skipWhiteSpace();
    prompt_.setText(prompt);
    return Line::Command;
}

uint16_t UartInputFile::next() {
    if (state_ == State::WaitingForPrompt) return NO_CHARACTER;
    if (state_ == State::LineStart) {
        if (!skipWhiteSpace()) return NO_CHARACTER;
        switch (readCommandLine()) {
            case Line::Command:
                state_ = State::WaitingForPrompt;
                return NO_CHARACTER;
            case Line::NotYetKnown:
                return NO_CHARACTER;
            case Line::Ordinary:
                state_ = State::WithinLine;
                break;
        }
    }
    const int c = take();
    if (c == EOF) return NO_CHARACTER;
    if (c == '\n') state_ = State::LineStart;
    return static_cast<uint16_t>(c);
}

void UartInputFile::transmitted(char c) {
    if (state_ == State::WaitingForPrompt && prompt_.feed(c)) state_ = State::LineStart;
}

}  // namespace loom::periph
