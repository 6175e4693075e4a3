// Opening a file a user names, where a FIFO, a pipe or a device may stand
// instead: the open never waits for a peer (O_NONBLOCK, cleared again once
// open), and the kind of file decides whether the caller takes it. Every
// file the program reads or writes by a user's name opens here.
//
// A name of a descriptor the program was given (/dev/stdout, /dev/stderr,
// /dev/stdin, /dev/fd/N, /proc/self/fd/N; given_descriptors.h) is that
// descriptor, duplicated rather than opened again, flags and all: output goes
// where the shell's redirection puts it (after what is already there,
// appended with >>), and is never truncated. So is a regular file opened for
// writing under any other name (/dev//stdout, a symbolic link) when it is the
// file of a given descriptor, and so is a socket a given descriptor stands
// on (standard output under a service manager, inetd or socat), which no
// name opens. A descriptor of the program's own is no user's: its number, or
// another name of a pipe only it reaches, is refused as a bad descriptor.
//
// A regular file opened for reading is one of the run's inputs, and is
// refused as an output before anything truncates it (run_files.h).
#pragma once

#include <sys/stat.h>

#include <string>

namespace glr {

enum class FileKinds {
    // Regular files only: what is sought or read whole (images, checkpoints).
    regular,
    // Also what a stream may be: a character device (a terminal, /dev/null)
    // and a pipe or FIFO with a peer: opened for writing, one that has a
    // reader; for reading, one that has a writer or bytes waiting (or an
    // anonymous pipe at its end); and a socket the program was given. A
    // directory, any other socket, a block device and a FIFO or pipe without
    // its peer are refused.
    stream,
};

struct OpenedFile {
    // The descriptor (close-on-exec), or -1.
    int fd = -1;
    // A regular file (not a terminal or pipe), and its size when opened.
    bool regular = false;
    // A descriptor the program was given, duplicated: its flags are its
    // giver's too (O_NONBLOCK: a read or write may find it not ready).
    bool given = false;
    long long size = 0;
    // Why it was not opened: the system's reason, or what the file is.
    std::string reason;
    // Bytes that telling whether a pipe has a writer took from it; they come
    // before what the descriptor reads.
    std::string readAhead;
};

// Whether writes to a file of `status` never wait for a reader, so that
// nothing need be asked before them: a regular file, or a memory device
// (/dev/null, /dev/zero, /dev/full, /dev/urandom, /dev/kmsg), whose writes
// the kernel takes or refuses at once.
bool writesNeverWait(const struct stat& status);

// Opens `path` with `flags` (O_RDONLY, O_WRONLY | O_CREAT, ...) relative to
// `directoryFd` (AT_FDCWD for the working folder). O_TRUNC truncates a
// regular file opened by its name once it is known to be regular. A kind the
// caller does not take is closed again. A terminal never becomes the
// controlling one.
OpenedFile openFileOfKind(int directoryFd, const std::string& path, int flags, FileKinds kinds);

}  // namespace glr
