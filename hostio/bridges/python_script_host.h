// The calls of one script host into the embedded interpreter. They live in a
// module of their own, the only code that links the interpreter, which the
// first bridge with a script opens: a program whose bridges have no script
// never maps Python.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>

namespace loom {
class PythonInstance;
}

namespace KPX {

// What every failure line on standard output begins with.
inline constexpr const char* kScriptErrorPrefix = "C :       [ERROR]\t";

// The module's file name, the name of its entry point (a
// PythonScriptHostMaker) and the name of the function that gives the build
// it comes from (a PythonHostBuildGetter). The program takes the module only
// when that build is its own, ZRK_PYTHON_HOST_BUILD: the build system derives
// it from everything both sides compile against, so a module of another build
// is refused rather than called through an interface it may not share.
inline constexpr const char* kPythonHostLibrary = "libzrk_python_host.so";
inline constexpr const char* kPythonHostEntry = "zrkMakePythonScriptHost";
inline constexpr const char* kPythonHostBuildEntry = "zrkPythonHostBuild";
inline constexpr const char* kPythonHostBuild = ZRK_PYTHON_HOST_BUILD;

inline void printScriptErrorLine(const std::string& text) {
    std::cout << kScriptErrorPrefix << text << '\n' << std::flush;
}

inline void printScriptFunctionFailure(const char* function) {
    printScriptErrorLine(std::string("Python function ") + function + " failed");
}

// One sub-interpreter of the process's interpreter and the script module
// imported into it; PythonScript gives the meaning of each call.
class PythonScriptHost {
public:
    virtual ~PythonScriptHost() = default;
    // False when the module has no callable "init": `failureText` is
    // printed, and the program cannot go on.
    virtual bool load(const std::string& path, const std::string& moduleName,
                      const std::string& failureText) = 0;
    virtual bool ready() const = 0;
    virtual bool hasModule() const = 0;
    virtual void callInt(const char* function, std::initializer_list<uint32_t> arguments,
                         uint32_t* result) = 0;
    virtual void callSignedInt(const char* function, uint32_t first, std::optional<int32_t> second,
                               int32_t* result) = 0;
    virtual void callBytes(const char* function, const uint8_t* data, uint32_t length,
                           uint8_t* destination) = 0;
    // Ends the script as Python ends a program and lets go of the
    // interpreter. False when the script is left as it is until the process
    // ends (another thread is in it, or its end had not finished 1 s after a
    // stop): the host must then stay.
    virtual bool end() = 0;
};

// Makes an empty host that shares the interpreter recorded in `record`.
using PythonScriptHostMaker = PythonScriptHost* (*)(loom::PythonInstance* record);
using PythonHostBuildGetter = const char* (*)();

}  // namespace KPX
