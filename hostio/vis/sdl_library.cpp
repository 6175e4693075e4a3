/*
 * Loads SDL2 at run time and fills one function pointer per entry of sdl_functions.def. The
 * constructor tries the file names in order and keeps the first library that opens, which the
 * destructor closes. If none opens, the errors gathered on the way are printed, handle_ stays null
 * and no symbol is looked up.
 */
#include "hostio/vis/sdl_library.h"

#include <cstdio>
#include <sstream>

const std::vector<std::string>& SDLLibrary::defaultFileNames() {
    static const std::vector<std::string> names = {"libSDL2-2.0.so.0.10.0", "libSDL2-2.0.so.0"};
    return names;
}

SDLLibrary::SDLLibrary(const std::vector<std::string>& fileNames) {
    load(fileNames);
}

SDLLibrary::~SDLLibrary() {
    if (handle_) closeLibrary(handle_);
}

void SDLLibrary::load(const std::vector<std::string>& fileNames) {
    // The anchor: an address inside the program's own code.
    const void* anchor = reinterpret_cast<const void*>(&SDLLibrary::defaultFileNames);
    std::ostringstream errors;
    for (const std::string& name : fileNames) {
        handle_ = openLibrary(anchor, name.c_str(), errors, false);
        if (handle_) break;
    }
    if (!handle_) {
        std::fputs(errors.str().c_str(), stderr);
        std::fflush(stderr);
        return;
    }
    getModuleDirectory(anchor, moduleDirectory_);
// The member and the symbol share one name. A missing symbol is reported and leaves its pointer
// null, and the remaining entries are still resolved.
#define SDL_ENTRY(fn) fn = reinterpret_cast<decltype(fn)>(resolve(#fn));
#include "hostio/vis/sdl_functions.def"
#undef SDL_ENTRY
}

void* SDLLibrary::resolve(const char* name) const {
    void* address = findLibrarySymbol(handle_, name);
    if (!address) {
        std::fprintf(stderr, "##########----- Could not resolve symbol '%s'\n", name);
        std::fflush(stderr);
    }
    return address;
}
