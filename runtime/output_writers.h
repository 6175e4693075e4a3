// Which of the process's outputs write one file, whatever its kind and
// however it was opened: a regular file, pipe or socket is known by its
// device and inode, a terminal by the terminal it is (/dev/tty and its
// /dev/pts name are one; a master side is not its slave side). Bytes that go
// nowhere (/dev/null and the other memory devices) are no file here. An
// output whose file another writes too passes on each line as it ends, so
// that the lines of one run land in the order they were made; one written by
// nothing else keeps its buffer. Known once per process, whichever copy of
// this code opens an output: the record lives in the named singleton registry.
#pragma once

struct stat;

namespace glr {

struct OutputWriters;

// Counts `fd`, whose file has `status`, as one more writer of its file; null
// for a file no order matters on.
OutputWriters* joinOutputWriters(int fd, const struct stat& status);
// One writer of `writers` closed its descriptor.
void leaveOutputWriters(OutputWriters* writers);

// Whether more than one output writes the file. Takes no lock: cheap enough
// for each line.
bool outputShared(const OutputWriters& writers);

// Calls `shared` once more than one output writes the file: at once when
// one does already, else when the second joins (after the joining writer's
// descriptor is held, on the joining thread). One call per file is kept.
void whenOutputShared(OutputWriters& writers, void (*shared)());

}  // namespace glr
