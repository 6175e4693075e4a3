// Whether what the program printed reached its standard output: a full disk,
// a closed pipe or /dev/full must not end a listing or a run as a success.
#pragma once

// Flushes standard output (the C++ stream and the C one it writes through)
// and answers whether every write to it went through; when one failed,
// prints "error: cannot write standard output" with the reason, when known,
// on standard error (a write given up at a stop was reported then).
bool standardOutputWritten();

// Puts a stand-in on each standard stream (descriptors 0 to 2) the program
// was started without (`>&-`), so that no file the program opens later
// takes its number: /dev/null opened the other way, which reads and writes
// fail on as they fail on a closed descriptor. Called first thing.
void holdClosedStandardStreams();
