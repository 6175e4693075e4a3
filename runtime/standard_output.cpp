#include "runtime/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

bool standardOutputWritten() {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && std::cout.good() && !std::ferror(stdout)) return true;
    std::cerr << "error: cannot write standard output";
    if (error != 0) std::cerr << ": " << std::strerror(error);
    std::cerr << std::endl;
    return false;
}
