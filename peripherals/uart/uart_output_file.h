// The UART's output file: a file opened for writing (truncated, binary) or
// standard output for the name "-", which closing leaves open. Character 0
// is written as the five characters "<NUL>".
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

    // False when the file cannot be opened; the UART then has none.
    bool open(const std::string& name);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    // Writes `c`; flushes after it when `unbuffered`.
    void put(uint8_t c, bool unbuffered);
    void flush();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace loom::periph
