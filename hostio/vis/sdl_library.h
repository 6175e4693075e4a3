// SDL2 opened at run time: the library handle, the directory of the program's
// own code, and one function pointer per entry point (null when unresolved).
#pragma once

#include "runtime/library_loader.h"

#include <SDL2/SDL.h>

#include <string>
#include <vector>

class SDLLibrary {
public:
    // The file names tried in turn: the exact file first, then the soname
    // that distributions ship.
    static const std::vector<std::string>& defaultFileNames();

    // Opens the first of `fileNames` that loads, then resolves every entry point.
    explicit SDLLibrary(const std::vector<std::string>& fileNames = defaultFileNames());
    ~SDLLibrary();
    SDLLibrary(const SDLLibrary&) = delete;
    SDLLibrary& operator=(const SDLLibrary&) = delete;

    const std::string& moduleDirectory() const { return moduleDirectory_; }
    LibraryHandle handle() const { return handle_; }

    // The function table, in the order of sdl_functions.def.
#define SDL_ENTRY(name) decltype(&::name) name = nullptr;
#include "hostio/vis/sdl_functions.def"
#undef SDL_ENTRY

    // Calls `visit(name, pointer)` for every entry, in table order.
    template <typename Visit>
    void forEachFunction(Visit&& visit) const {
#define SDL_ENTRY(name) visit(#name, reinterpret_cast<void*>(name));
#include "hostio/vis/sdl_functions.def"
#undef SDL_ENTRY
    }

private:
    void load(const std::vector<std::string>& fileNames);
    void* resolve(const char* name) const;

    LibraryHandle handle_ = nullptr;
    std::string moduleDirectory_;
};
