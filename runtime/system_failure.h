// How the process services end the process on a failure they cannot survive.
#pragma once

// Prints "FATAL ERROR: call to <call>() failed" and, when `withErrno`,
// " [<errno> - <text>]", then a line end, and exits with code 1.
[[noreturn]] void failSystemCall(const char* call, bool withErrno = true);
// Prints "FATAL ERROR: GLINTRUN - <what> \"<reason>\"" and aborts.
[[noreturn]] void abortWithGlintrunError(const char* what, const char* reason);
