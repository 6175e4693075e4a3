// The UART's input file: delivered byte for byte, line ends included, one
// byte per call, except for prompt-wait command lines. A line that starts
// with the escape sequence and goes on with "WaitForPrompt" and a prompt
// text (blanks optional before and after the word) is a command: it is not
// delivered, and the file pauses until the UART has transmitted the prompt.
//
// The file is read only for what it holds now (the simulation thread never
// waits on it, whatever it is: a FIFO, a pipe or a terminal whose writer
// sends nothing, a descriptor given without waiting): a period that finds
// nothing delivers no byte, and the file is at its end only when it says so.
//
// A line is read ahead at each line start to test it for a command (at most
// 498 characters, up to a carriage return or line feed); its bytes are kept
// and delivered from here when it is none, so that the file is never sought
// back and a pipe or a terminal loses nothing. A line that has not yet come
// whole waits while it may still become a command, and is delivered as it
// comes once it cannot. After a command line every white-space character
// that follows is consumed (empty lines and the leading blanks of the next
// line included), also when it comes later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "peripherals/uart/text_matcher.h"

namespace loom::periph {

class UartInputFile {
public:
    // What next() answers when it delivers no byte.
    static constexpr uint16_t NO_CHARACTER = 0x1000;
    // The longest line tested for a command.
    static constexpr size_t MAX_LINE = 498;

    UartInputFile() = default;
    UartInputFile(const UartInputFile&) = delete;
    UartInputFile& operator=(const UartInputFile&) = delete;
    ~UartInputFile() { close(); }

    // Opens `path` for reading: a regular file, a character device or a pipe
    // with a writer; false when it cannot or when the file is of another kind
    // (glr::FileKinds::stream: a FIFO nobody writes to does not hold the
    // open). The parser state is kept.
    bool open(const std::string& path, const std::string& escapeSequence);
    // Why the last open failed: what the file is, or the system's reason.
    const std::string& whyNotOpened() const { return whyNotOpened_; }
    void close();
    // The parser starts over at a line start; the prompt is kept.
    void restartAtLineStart() { state_ = State::LineStart; }

    // Open and not yet at its end: the end once reached, and nothing kept
    // back from it, every later character comes from elsewhere.
    bool hasMore() const;
    // The next byte (0x00 to 0xFF), or NO_CHARACTER: at the end, while
    // waiting for a prompt or for bytes, or for a command line just read.
    uint16_t next();
    // The UART transmitted `c`: a prompt being waited for is matched, and
    // the file resumes at its next line once the prompt is complete.
    void transmitted(char c);

    bool waitingForPrompt() const { return state_ == State::WaitingForPrompt; }
    const std::string& prompt() const { return prompt_.text(); }

private:
    enum class State { LineStart, WithinLine, WaitingForPrompt };
    // What the line ahead at a line start is.
    enum class Line { Command, Ordinary, NotYetKnown };

    // Appends what the file holds now to the bytes kept; false when nothing
    // came. The end of the file (or a failed read) is noted in endSeen_.
    bool readAvailable();
    // The next byte kept or held by the file now; EOF when there is none.
    int take();
    // The length of the line ahead (up to a line end, at most MAX_LINE), or
    // std::string::npos while it has not come whole.
    size_t lineAheadLength() const;
    // At a line start: reads the line ahead and takes it when it is a command.
    Line readCommandLine();
    // Consumes the white space after a command; false while more may come.
    bool skipWhiteSpace();

    int fd_ = -1;
    bool regular_ = false;
    bool endSeen_ = false;
    // The white space after a command is still being consumed.
    bool skippingWhiteSpace_ = false;
    std::string escapeSequence_;
    // Bytes read ahead and not yet delivered, from keptAt_ on.
    std::string kept_;
    std::string whyNotOpened_;
    size_t keptAt_ = 0;
    State state_ = State::LineStart;
    TextMatcher prompt_;
};

// The prompt text of a command line (the line without its end), or an empty
// text when the line is no command.
std::string promptOfCommand(std::string_view line, const std::string& escapeSequence);
// Whether a line that starts with `start` (without its end) may still be a
// command once whole.
bool mayBecomeCommand(std::string_view start, const std::string& escapeSequence);

}  // namespace loom::periph
