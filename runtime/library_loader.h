// Failure-reporting wrappers over the dynamic loader, and the location of the
// executable and of the loaded module that contains an address.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

using LibraryHandle = void*;

// The loader's current error text (empty when none); reading clears it.
std::string lastLibraryError();
// 0 and the directory of the running executable, or an error number (`out` unchanged).
int getExecutableDirectory(std::string& out);
// 0 and the directory of the loaded file containing `address`; EINVAL for a
// null or unknown address; the error number of path resolution otherwise.
int getModuleDirectory(const void* address, std::string& out);
// Opens with immediate binding; with `baseNamespace` through dlmopen into the
// base link-map namespace. Null for an empty path.
LibraryHandle openLibraryPath(const std::string& path, bool baseNamespace);
// Searches next to the module containing `anchor` (skipped when `anchor` is
// null or `baseNamespace` is set), next to the executable (skipped when that is
// the anchor's directory), then on the default path. When all fail, writes the
// three attempts' errors as three lines to `errors` (empty for a skipped
// attempt) and returns null. A file found at a path that would fault the
// loader (see elfFileProblem) ends the search: `errors` gets one line naming
// the path and the reason. The lines are escaped for a terminal.
LibraryHandle openLibrary(const void* anchor, const char* name, std::ostream& errors, bool baseNamespace);
bool closeLibrary(LibraryHandle handle);
void* findLibrarySymbol(LibraryHandle handle, const char* symbol);
void* findGlobalSymbol(const char* symbol);
// True, the (demangled) name of the symbol containing `address` and the
// offset into it; false when the loader knows no symbol there.
bool describeAddress(const void* address, std::string& name, size_t& offset);
