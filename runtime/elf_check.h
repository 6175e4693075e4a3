// A check that a shared library file can be handed to the dynamic loader
// without faulting it: the loader maps the file's segments, and a segment
// that reaches past the end of a truncated file faults on first access.
#pragma once

#include <string>

// Why the existing file at `path` must not be loaded, or an empty text when
// it may be: it must be a regular file holding a 64-bit ELF header whose
// program headers and segments lie within the file. A path that cannot be
// examined (missing, unreadable) gives an empty text too: the loader reports
// those itself without harm.
std::string elfFileProblem(const std::string& path);
