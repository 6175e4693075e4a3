// The regular files a run reads and writes by the names its user gave, known
// once per process, whichever copy of this code opens them (the
// processor-model library reads the images): the record lives in the named
// singleton registry.
//
// Outputs that name one regular file, however spelt (a path, ./, a symbolic
// or hard link), share one open file description: their writes follow one
// another and none overwrites another. An output is never one of the run's
// inputs: once the program keeps the record (keepRunFiles()), a file read
// through openFileOfKind, or named by the command line before it is read
// (noteRunInputAt), is refused as an output before anything truncates it.
//
// Until every input is known (runInputsKnown()), an output is left as it is:
// what is written to it waits, the first kMostKeptBytes in memory and the
// rest in an unlinked file of its own (beside it, else in the temporary
// folder). Then each one is checked again, refused when it has become an
// input since (its file left untouched), else truncated (unless it is a
// descriptor the program was given) and given what waited; from then on
// none waits. An output whose last writer leaves still waits; one whose
// overflow has no file is refused, its file untouched. An end of the
// process before every input is known, a forced one included, settles the
// outputs whose files held nothing (created by the run or empty) and the
// descriptors the program was given; it leaves every other output's file
// as it was, as it may be an input the run did not reach, with one line on
// standard error for each once the run has started (runStarts()). A read
// of a file whose data the run destroyed (an output that held data, since
// truncated) is refused to the reader (admitRunRead).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace glr {

// Starts keeping the record, outputs waiting: called first thing by the
// program. Without it (a library's tests), outputs are truncated when
// opened and no input is noted.
void keepRunFiles();

// Notes the regular file `status` describes as one of the run's inputs.
void noteRunInput(const struct stat& status);
// Notes the regular file named `path` as an input; a name of nothing, or of
// a folder, is none.
void noteRunInputAt(const std::string& path);
// Notes each regular file below the folder `path` (a checkpoint) as an input.
void noteRunInputsBelow(const std::string& path);

// Why the regular file `status` may not be opened for reading (one of the
// run's outputs that has been written) or writing (one of its inputs),
// else "".
std::string runFileRefusal(const struct stat& status, bool reading);

// A read by name of the file at `path` by code the program does not check
// otherwise (a script's): "" when it may go on, the file noted as an input
// when it is a regular file, or why it is refused: it is one of the run's
// outputs, whose file held data that the run truncated. Each refusal is
// counted.
std::string admitRunRead(const std::string& path);
// A read of one of the run's inputs failed, and its reader said so: counted
// with the refused ones.
void countFailedRunRead();
// How many reads admitRunRead refused or failed: a run with any ends with
// status 1.
int runReadsRefused();

// The run starts (the components are being built): an end from now on says
// which outputs it leaves as they were.
void runStarts();

// Every input is known: each waiting output is settled. "" or, for the
// first output refused as an input, the line that says so.
std::string runInputsKnown();

// What a waiting output keeps in memory at most.
inline constexpr size_t kMostKeptBytes = size_t{1} << 20;

struct RunOutput;

// Joins `fd`, the regular file `status` opened for writing by the name
// `name` (`given`: a descriptor the program was given, duplicated), to the
// run's outputs. Where the file is an output already, `fd` is closed and
// becomes a duplicate of that output's description; else the file is
// truncated (unless given), or waits while the inputs are not all known.
RunOutput* joinRunOutput(int& fd, const struct stat& status, const std::string& name, bool given);
// The writer through `output` closed its descriptor.
void leaveRunOutput(RunOutput* output);

// While `output` waits, keeps the `size` bytes at `data` and answers true.
// False once it no longer waits: the bytes go through the descriptor, unless
// `refusal` says why the output was refused.
bool keepWhileWaiting(RunOutput& output, const char* data, size_t size, std::string& refusal);

// For a process that ends at once, from a signal handler, before every
// input is known (after, no output waits): each waiting output that may be
// settled early, and is no known input, gets what it kept; every other is
// left as it was, with its line on standard error once the run has
// started. Nothing is done while another thread holds the record. Takes no
// lock it waits for and allocates nothing.
void settleWaitingOutputsNow();

}  // namespace glr
