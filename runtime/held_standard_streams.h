// The program's standard output and standard error, written as the files it
// names are (glr::HeldOutputFile): a write whose reader takes nothing waits
// until it does, or until a stop is asked for from outside, when it is given
// up, so that a SIGINT or SIGTERM ends a run whatever the readers of its
// standard streams do. `stdout` and `stderr` become streams that write
// through descriptors 1 and 2 that way, buffered as the C library buffers
// them (standard output by lines on a terminal, else in blocks; standard
// error not at all) except that standard output goes by lines as well once
// another output writes its file (output_writers.h), and std::cout,
// std::cerr and std::clog write through them, so that what C and C++ code
// print keeps its order. A failed write
// fails every later one with the same reason; a standard output write given
// up is reported once on standard error, a standard error one is not.
#pragma once

namespace glr {

// Called first thing, once; the streams stay for the process's life. A
// stream closed (a stand-in of standard_output.h) or open only for reading
// fails every write with the reason, as a write to it would.
void holdStandardStreams();

// Whether a standard output write was given up at a stop (and reported).
bool standardOutputGivenUp();

// The system's reason of the standard output write that failed, 0 while
// none has.
int standardOutputError();

}  // namespace glr
