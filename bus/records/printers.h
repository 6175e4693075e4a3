// Number printers that the bus library's record printers share.
#pragma once

#include <cstdint>
#include <ios>
#include <iosfwd>

namespace qfx {

// Restores the stream's fill, width and flags when it goes.
class StreamFormatGuard {
public:
    explicit StreamFormatGuard(std::ios& os)
        : os_(os), fill_(os.fill()), width_(os.width()), flags_(os.flags()) {}
    ~StreamFormatGuard() {
        os_.fill(fill_);
        os_.width(width_);
        os_.flags(flags_);
    }
    StreamFormatGuard(const StreamFormatGuard&) = delete;
    StreamFormatGuard& operator=(const StreamFormatGuard&) = delete;

private:
    std::ios& os_;
    char fill_;
    std::streamsize width_;
    std::ios_base::fmtflags flags_;
};

// Exactly 16 lower-case hexadecimal digits, fill "0", no prefix; the stream's
// fill, width and flags are left as they were.
std::ostream& printAddress(std::ostream& os, uint64_t value);

// `bits` binary digits of `value`, most significant first, with "_" after
// each digit whose bit index is a non-zero multiple of 8.
std::ostream& printBinaryDigits(std::ostream& os, uint64_t value, unsigned bits);

}  // namespace qfx
