// A file named for output that the program writes after start-up (the report
// log): opened and checked at start, as every file the program writes is, so
// that a kind that would block or cannot work is refused at once; a regular
// file is then truncated. It is written through that descriptor for the
// object's life and never opened again by its name. A write to a pipe or
// device whose reader takes nothing waits until it does, or until a stop is
// asked for from outside (glr::interrupted()), when it is given up. The
// program's standard streams are written the same way (held_standard_streams.h).
#pragma once

#include <cstddef>
#include <string>

namespace glr {

class HeldOutputFile {
public:
    // Opens `path` for writing, made when missing.
    explicit HeldOutputFile(const std::string& path);
    // Writes through a duplicate of `given`, a descriptor the program was
    // given (a standard stream), whatever its kind; `given` stays open.
    struct GivenDescriptor {
        int fd;
    };
    explicit HeldOutputFile(GivenDescriptor given);
    ~HeldOutputFile();
    HeldOutputFile(const HeldOutputFile&) = delete;
    HeldOutputFile& operator=(const HeldOutputFile&) = delete;

    // Why the file cannot take output: why it could not be opened ("it is a
    // directory", "it is a FIFO nobody reads", the system's reason, ...), or
    // the system's reason of the write that failed; "" while it takes output.
    const std::string& problem() const { return problem_; }

    // Writes all of `size` bytes. False when the write fails or is given up:
    // the file is then let go, problem() says why (and errno, when the
    // system gave a reason), and later writes do nothing.
    bool write(const char* data, size_t size);
    // Whether the write that let the file go was given up at a stop.
    bool givenUp() const { return givenUp_; }
    // Whether the file is a terminal.
    bool terminal() const { return terminal_; }

private:
    // Waits until the file takes output; false when a stop came first.
    bool waitUntilWritable();
    void letGo();

    int fd_ = -1;
    bool regular_ = false;
    bool terminal_ = false;
    bool givenUp_ = false;
    std::string problem_;
};

}  // namespace glr
