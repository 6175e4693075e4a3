#include "peripherals/uart/uart_input_file.h"

#include "runtime/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace loom::periph {

namespace {

constexpr char kCommandWord[] = "WaitForPrompt";

bool isWhiteSpace(int c) {
    return c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0;
}

size_t skipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && isWhiteSpace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

}  // namespace

std::string promptOfCommand(const std::string& line, const std::string& escapeSequence) {
    // The line as a C text: a NUL byte ends it.
    const std::string text = line.substr(0, line.find('\0'));
    if (text.compare(0, escapeSequence.size(), escapeSequence) != 0) return {};
    size_t at = skipBlanks(text, escapeSequence.size());
    if (text.compare(at, std::strlen(kCommandWord), kCommandWord) != 0) return {};
    at = skipBlanks(text, at + std::strlen(kCommandWord));
    return text.substr(at);
}

bool UartInputFile::open(const std::string& path, const std::string& escapeSequence) {
    close();
    const glr::OpenedFile opened = glr::openFileOfKind(AT_FDCWD, path, O_RDONLY, glr::FileKinds::stream);
    whyNotOpened_ = opened.reason;
    file_ = opened.fd >= 0 ? ::fdopen(opened.fd, "rb") : nullptr;
    if (opened.fd >= 0 && file_ == nullptr) {
        whyNotOpened_ = std::strerror(errno);
        ::close(opened.fd);
    }
    if (file_) kept_ = opened.readAhead;
    escapeSequence_ = escapeSequence;
    return file_ != nullptr;
}

void UartInputFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    endSeen_ = false;
    kept_.clear();
    keptAt_ = 0;
}

bool UartInputFile::hasMore() const {
    return file_ && (keptAt_ < kept_.size() || !endSeen_);
}

int UartInputFile::read() {
    if (keptAt_ < kept_.size()) return static_cast<unsigned char>(kept_[keptAt_++]);
    if (!file_ || endSeen_) return EOF;
    const int c = std::fgetc(file_);
    if (c == EOF) endSeen_ = true;
    return c;
}

int UartInputFile::peek() {
    if (keptAt_ < kept_.size()) return static_cast<unsigned char>(kept_[keptAt_]);
    if (!file_ || endSeen_) return EOF;
    const int c = std::fgetc(file_);
    if (c == EOF)
        endSeen_ = true;
    else
        std::ungetc(c, file_);
    return c;
}

void UartInputFile::skipWhiteSpace() {
    while (isWhiteSpace(peek())) read();
}

bool UartInputFile::readCommandLine() {
    std::string line;
    for (int c = peek(); line.size() < MAX_LINE && c != EOF && c != '\n' && c != '\r'; c = peek())
        line.push_back(static_cast<char>(read()));
    const std::string prompt = promptOfCommand(line, escapeSequence_);
    if (prompt.empty()) {
        // Delivered as it stands: the line goes back in front of what is
        // kept, and the end is looked for again after it, as a file sought
        // back would have it.
        kept_ = line + kept_.substr(keptAt_);
        keptAt_ = 0;
        endSeen_ = false;
        return false;
    }
    skipWhiteSpace();
    prompt_.setText(prompt);
    return true;
}

uint16_t UartInputFile::next() {
    if (state_ == State::WaitingForPrompt) return NO_CHARACTER;
    if (state_ == State::LineStart) {
        if (readCommandLine()) {
            state_ = State::WaitingForPrompt;
            return NO_CHARACTER;
        }
        state_ = State::WithinLine;
    }
    const int c = read();
    if (c == EOF) return NO_CHARACTER;
    if (c == '\n') state_ = State::LineStart;
    return static_cast<uint16_t>(c);
}

void UartInputFile::transmitted(char c) {
    if (state_ == State::WaitingForPrompt && prompt_.feed(c)) state_ = State::LineStart;
}

}  // namespace loom::periph
