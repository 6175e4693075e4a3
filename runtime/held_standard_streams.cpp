#include "runtime/held_standard_streams.h"

#include "runtime/output_file.h"

#include <ext/stdio_sync_filebuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>

namespace glr {

namespace {

// What a held stream writes through; a FILE's writes come one at a time.
// A stream closed or open only for reading fails every write with the
// reason it was refused for.
struct HeldStream {
    HeldStream(int fd, bool reportsGiveUp)
        : file(HeldOutputFile::GivenDescriptor{fd}), reportsGiveUp(reportsGiveUp), error(file.error()) {}

    HeldOutputFile file;
    const bool reportsGiveUp;
    std::atomic<int> error;
    std::atomic<bool> givenUp{false};
};

// Kept for the process's life: output goes on while it ends.
HeldStream* g_output = nullptr;

ssize_t writeHeld(void* cookie, const char* data, size_t size) {
    HeldStream& stream = *static_cast<HeldStream*>(cookie);
    int error = stream.error.load();
    if (error == 0) {
        if (stream.file.write(data, size)) return static_cast<ssize_t>(size);
        stream.givenUp = stream.file.givenUp();
        error = stream.givenUp ? ECANCELED : errno;
        stream.error = error;
        if (stream.givenUp && stream.reportsGiveUp)
            std::fprintf(stderr, "error: cannot write standard output: %s\n", stream.file.problem().c_str());
    }
    errno = error;
    return -1;
}

// A stream that writes through `stream` and keeps it; null, and `stream`
// deleted, when none could be made. Its fileno() is `fd`, as the C
// library's own stream's is: C code that writes to the descriptor behind it
// (a fatal error's last lines) reaches the same file.
FILE* openHeld(HeldStream* stream, int fd) {
    FILE* file = fopencookie(stream, "w", cookie_io_functions_t{nullptr, writeHeld, nullptr, nullptr});
    if (!file) {
        delete stream;
        return nullptr;
    }
    // A stream of functions has none of its own (the C library marks it
    // -2); its writes still go through the functions.
    file->_fileno = fd;
    return file;
}

// Standard output's buffering as the C library chooses it: by lines on a
// terminal, else in blocks of the file's preferred size up to BUFSIZ.
void bufferAsStandardOutput(FILE* file, int fd) {
    struct stat status {};
    size_t size = BUFSIZ;
    if (::fstat(fd, &status) == 0 && status.st_blksize > 0 && status.st_blksize < BUFSIZ)
        size = static_cast<size_t>(status.st_blksize);
    std::setvbuf(file, nullptr, ::isatty(fd) == 1 ? _IOLBF : _IOFBF, size);
}

// Once another output writes standard output's file (a UART's file on
// /dev/stdout, standard error on the same pipe), what waited goes out and
// each line follows as it ends, so that the lines of both keep their order.
// The stream takes a buffer of its own: a stream in use keeps its old mode
// for single characters until its buffer is set afresh.
void bufferStandardOutputByLines() {
    static char buffer[BUFSIZ];
    std::fflush(stdout);
    std::setvbuf(stdout, buffer, _IOLBF, sizeof buffer);
}

}  // namespace

void holdStandardStreams() {
    using SyncBuffer = __gnu_cxx::stdio_sync_filebuf<char>;
    auto* output = new HeldStream(STDOUT_FILENO, true);
    if (FILE* file = openHeld(output, STDOUT_FILENO)) {
        bufferAsStandardOutput(file, STDOUT_FILENO);
        std::fflush(stdout);
        stdout = file;
        g_output = output;
        std::cout.rdbuf(new SyncBuffer(stdout));
        output->file.whenShared(bufferStandardOutputByLines);
    }
    if (FILE* file = openHeld(new HeldStream(STDERR_FILENO, false), STDERR_FILENO)) {
        std::setvbuf(file, nullptr, _IONBF, 0);
        stderr = file;
        auto* buffer = new SyncBuffer(stderr);
        std::cerr.rdbuf(buffer);
        std::clog.rdbuf(buffer);
    }
}

bool standardOutputGivenUp() {
    return g_output && g_output->givenUp;
}

int standardOutputError() {
    return g_output ? g_output->error.load() : 0;
}

}  // namespace glr
