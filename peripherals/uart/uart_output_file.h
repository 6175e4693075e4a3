// The UART's output file: a file opened for writing (truncated, binary), a
// character device (a terminal, /dev/null) or a pipe, or standard output for
// the name "-", which closing leaves open. Character 0 is written as the five characters "<NUL>". A
// failed write (a full disk) is answered, not hidden.
#pragma once

#include <cstdint>
#include <cstdio>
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
    bool isOpen() const { return file_ != nullptr; }

    // Writes `c`; flushes after it when `unbuffered`. False when the write
    // or the flush failed (errno tells why).
    bool put(uint8_t c, bool unbuffered);
    bool flush();

private:
    std::FILE* file_ = nullptr;
    std::string whyNotOpened_;
};

}  // namespace loom::periph
