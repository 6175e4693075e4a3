#include "peripherals/uart/uart_output_file.h"

namespace loom::periph {

bool UartOutputFile::open(const std::string& name) {
    close();
    file_ = name == "-" ? stdout : std::fopen(name.c_str(), "wb");
    return file_ != nullptr;
}

void UartOutputFile::close() {
    if (file_ && file_ != stdout) std::fclose(file_);
    file_ = nullptr;
}

void UartOutputFile::put(uint8_t c, bool unbuffered) {
    if (!file_) return;
    if (c == 0)
        std::fputs("<NUL>", file_);
    else
        std::fputc(c, file_);
    if (unbuffered) flush();
}

void UartOutputFile::flush() {
    if (file_) std::fflush(file_);
}

}  // namespace loom::periph
