// A file named for output that the program writes after start-up (the report
// log): opened and checked at start, as every file the program writes is, so
// that a kind that would block or cannot work is refused at once; a regular
// file is then truncated. It is written through that descriptor for the
// object's life and never opened again by its name.
#pragma once

#include <cstddef>
#include <string>

namespace glr {

class HeldOutputFile {
public:
    // Opens `path` for writing, made when missing.
    explicit HeldOutputFile(const std::string& path);
    ~HeldOutputFile();
    HeldOutputFile(const HeldOutputFile&) = delete;
    HeldOutputFile& operator=(const HeldOutputFile&) = delete;

    // Why the file cannot take output: why it could not be opened ("it is a
    // directory", "it is a FIFO nobody reads", the system's reason, ...), or
    // the system's reason of the write that failed; "" while it takes output.
    const std::string& problem() const { return problem_; }

    // Writes all of `size` bytes. False when the write fails: the file is
    // then let go, problem() says why, and later writes do nothing.
    bool write(const char* data, size_t size);

private:
    void letGo();

    int fd_ = -1;
    std::string problem_;
};

}  // namespace glr
