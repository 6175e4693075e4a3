// The UART's output file: a file opened for writing (truncated, binary), a
// character device (a terminal, /dev/null) or a pipe, opened and checked as
// every file the program writes is (glr::HeldOutputFile), or standard output
// for the name "-", which closing leaves open. Character 0 is written as the
// five characters "<NUL>". Unless each character is flushed, a file gathers
// what it is given in a buffer of its own, line by line on a terminal or on a
// file another of the process's outputs writes (the log, another UART's file,
// standard output or error: one regular file, pipe or terminal), and that
// buffer reaches the file at every end of the process (the exit steps,
// which exitProcess also runs). A failed write (a full disk) is answered,
// not hidden; a write that waits for a reader that takes nothing is given up
// at a stop from outside.
#pragma once

#include "runtime/output_file.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace loom::periph {

class UartOutputFile {
public:
    UartOutputFile() = default;
    UartOutputFile(const UartOutputFile&) = delete;
    UartOutputFile& operator=(const UartOutputFile&) = delete;
    ~UartOutputFile() { close(); }

    // False when the file cannot be opened or is of a kind a stream cannot
    // be (glr::FileKinds::stream: a directory, a socket, a FIFO nobody reads,
    // which does not hold the open); the UART then has none.
    bool open(const std::string& name);
    // Why the last open failed: what the file is, or the system's reason.
    const std::string& whyNotOpened() const { return whyNotOpened_; }
    // False when what was still buffered could not be written.
    bool close();
    bool isOpen() const { return toStandardOutput_ || file_.has_value(); }

    // Writes `c`; flushes after it when `unbuffered`. False when the write
    // or the flush failed: whyNotWritten() tells why.
    bool put(uint8_t c, bool unbuffered);
    bool flush();
    const std::string& whyNotWritten() const { return whyNotWritten_; }
    // Whether the write that failed was given up at a stop.
    bool givenUp() const { return givenUp_; }

private:
    // Notes why the write or flush to standard output that failed did.
    void standardOutputFailed();
    bool flushFile();
    // Links this open file into the list the exit steps flush, or out of it.
    void holdAtExit();
    void letGoAtExit();
    // The exit step: what each open file holds goes out, unless another
    // thread is writing it (the exit waits for no thread).
    static void flushAllAtExit();

    bool toStandardOutput_ = false;
    std::optional<glr::HeldOutputFile> file_;
    // What the file has not been given yet.
    std::string pending_;
    // Held while the file or pending_ changes. Recursive: a failure that
    // ends the process from within put() (out of memory) flushes it too.
    std::recursive_mutex busy_;
    UartOutputFile* previousHeld_ = nullptr;
    UartOutputFile* nextHeld_ = nullptr;
    std::string whyNotOpened_;
    std::string whyNotWritten_;
    bool givenUp_ = false;
};

}  // namespace loom::periph
