// Checks a file named for output before anything is written to it, so that
// a named pipe never blocks the program and a directory or a missing folder
// is refused at once rather than losing the output later.
#pragma once

#include <string>

// Why `path` cannot take output, or "" when it can. The file is opened for
// writing without blocking and without truncating it (and made when
// missing), then must be a regular file, a character device (a terminal,
// /dev/null) or the pipe that is this process's standard output or standard
// error. Any other pipe, a socket, a directory or a failed open is refused:
// "it is a directory", "it is not a regular file" or the system's reason.
std::string outputFileProblem(const std::string& path);
