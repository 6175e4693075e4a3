// The descriptors the program was given: open when it started (inherited
// from whoever started it) and still the same, as opposed to the program's
// own (its log, the signal watcher's pipe, sockets, duplicates), which it
// opens close-on-exec. Only a given descriptor may be named by a user
// (/dev/fd/N, /dev/stdout, ...): the program's own are not the user's to
// write into or read from.
//
// Each copy of this code notes the descriptors open when it is loaded; a copy
// loaded after start-up (the processor-model library's) notes the program's
// own descriptors too, and tells them apart by their close-on-exec flag.
#pragma once

#include <sys/stat.h>

namespace glr {

// Whether `fd` is a descriptor the program was given, still open.
bool isGivenDescriptor(int fd);

// Whether `fd` is open for access `flags` (O_RDONLY, O_WRONLY, O_RDWR).
bool isOpenFor(int fd, int flags);

// A given descriptor open on the file `status` describes (the same device
// and inode) and for access `flags`, or -1.
int givenDescriptorOn(const struct stat& status, int flags);

// Whether `status` describes the file of one of the program's own
// descriptors other than `except`, and of no given one.
bool isOnlyOwnFile(const struct stat& status, int except);

}  // namespace glr
