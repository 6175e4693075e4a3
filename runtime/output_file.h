// A file named for output that another part writes by its name (the report
// log): opened here first, as every file the program writes is opened, so
// that a kind that would block or cannot work is refused at once; then held
// open while the object lives, so that the reader of a pipe does not see
// the output end before the writer has opened the file itself.
#pragma once

#include <string>

namespace glr {

class HeldOutputFile {
public:
    // Opens `path` for writing without truncating it, made when missing.
    explicit HeldOutputFile(const std::string& path);
    ~HeldOutputFile();
    HeldOutputFile(const HeldOutputFile&) = delete;
    HeldOutputFile& operator=(const HeldOutputFile&) = delete;

    // Why the file cannot take output ("it is a directory", "it is a FIFO
    // nobody reads", the system's reason, ...), or "" when it is held.
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    std::string problem_;
};

}  // namespace glr
