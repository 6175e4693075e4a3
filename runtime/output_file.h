// A file named for output that the program writes after start-up (the report
// log): opened and checked at start, as every file the program writes is, so
// that a kind that would block or cannot work is refused at once. A regular
// file, by its name or a given descriptor's, is one of the run's outputs
// (run_files.h): it shares its description with the run's other outputs on
// that file, and is truncated (unless given) once it is known to be none of
// the run's inputs. It is written through that descriptor
// for the object's life and never opened again by its name. A write to a pipe,
// terminal or socket whose reader takes nothing waits until it does; once a
// stop is asked for from outside (glr::interrupted()), a reader that takes
// nothing for kStallAfterStop is given up, while one that keeps taking output,
// however slowly, gets it all. A reader that keeps up costs one system call per
// write, the write itself: a given description that waits and cannot be had
// apart (a terminal's master side) is written as it is, a stop ending a
// write held (stoppable_write.h). The program's standard streams are written
// the same way (held_standard_streams.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

struct stat;

namespace glr {

struct OutputWriters;
struct RunOutput;
class StoppableWriter;

// How long a reader may take nothing after a stop before its write is given up.
inline constexpr std::chrono::seconds kStallAfterStop{1};

class HeldOutputFile {
public:
    // Opens `path` for writing, made when missing.
    explicit HeldOutputFile(const std::string& path);
    // Writes through a duplicate of `given`, a descriptor the program was
    // given (a standard stream), whatever its kind; `given` stays open. A
    // pipe or terminal is written through a description of its own where
    // opening it again gives the same open file.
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
    // The system's reason of that problem, where it is one; else 0.
    int error() const { return error_; }

    // Writes all of `size` bytes. False when the write fails or is given up:
    // the file is then let go, problem() says why (and errno, when the
    // system gave a reason), and later writes do nothing.
    bool write(const char* data, size_t size);
    // Whether the write that let the file go was given up at a stop: its
    // reader took nothing, or its terminal was closed.
    bool givenUp() const { return givenUp_; }
    // Whether the file is a terminal.
    bool terminal() const { return terminal_; }
    // Whether another of the process's outputs writes the same file now
    // (output_writers.h): the log, a UART's file, a standard stream.
    bool shared() const;
    // Calls `shared` once another output writes the same file (at once when
    // one does already).
    void whenShared(void (*shared)());

private:
    // How a write reaches the file without waiting where a reader may stall.
    enum class Mode {
        regular,         // a regular file or memory device (/dev/null): never waits for a reader
        withoutWaiting,  // a description set not to wait (O_NONBLOCK): the program's own, or given so
        socket,          // a given socket: each send without waiting
        stoppable,       // given waiting, and not to be had apart: each write ended by a stop
        pollFirst,       // one of the program's own that cannot be set not to wait: polled before each write
    };

    // Joins the regular file opened as `path` (`given`: a given descriptor
    // by that name) to the run's outputs.
    void joinOutputs(const std::string& path, bool given);
    // Takes `fd`, given by the caller, whose file has `status`.
    void holdGiven(int fd, const struct stat& status);
    // Counts the file held as one more writer of it.
    void joinWriters();
    // Writes some of `size` bytes as the mode allows; as write(2).
    ssize_t writeSome(const char* data, size_t size);
    // Waits until the file may take output; false when, after a stop, its
    // reader took nothing for kStallAfterStop.
    bool waitForReader();
    // Let the file go, given up at a stop for `why` or failed with `error`; false.
    bool giveUp(const char* why);
    bool fail(int error);
    void letGo();

    int fd_ = -1;
    // The run's output this regular file is, and whether it may still wait.
    RunOutput* output_ = nullptr;
    bool mayWait_ = true;
    // The outputs that write the same file, this one included; null when no
    // order matters on it.
    OutputWriters* writers_ = nullptr;
    int error_ = 0;
    Mode mode_ = Mode::regular;
    bool terminal_ = false;
    bool givenUp_ = false;
    // What a write in the stoppable mode goes through.
    std::unique_ptr<StoppableWriter> stoppable_;
    // Since when, after a stop, the reader took nothing.
    std::optional<std::chrono::steady_clock::time_point> stalledSince_;
    std::string problem_;
};

}  // namespace glr
