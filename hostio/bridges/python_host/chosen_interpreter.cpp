#include "hostio/bridges/python_host/chosen_interpreter.h"

#include <Python.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "runtime/text/shown_text.h"

namespace KPX {

namespace {

// The folder name of this Python's standard library: pythonX.Y.
std::string libraryFolderName() {
    return "python" + std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION);
}

// The version of the Python library loaded, "X.Y.Z".
std::string libraryVersion() {
    return std::to_string((Py_Version >> 24) & 0xFF) + "." + std::to_string((Py_Version >> 16) & 0xFF) + "." +
           std::to_string((Py_Version >> 8) & 0xFF);
}

// The interpreter program that comes with the Python library loaded:
// <prefix>/bin/pythonX.Y, where <prefix> is the first folder above the
// library's file that holds its standard library (lib/pythonX.Y/os.py); ""
// when there is none.
std::string libraryInterpreter() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<const void*>(&Py_InitializeFromConfig), &info) || !info.dli_fname) return "";
    const std::string version = libraryFolderName();
    std::error_code error;
    for (std::filesystem::path folder = std::filesystem::canonical(info.dli_fname, error).parent_path();
         !error && folder.has_relative_path(); folder = folder.parent_path()) {
        const std::filesystem::path program = folder / "bin" / version;
        std::error_code missing;
        if (std::filesystem::is_regular_file(folder / "lib" / version / "os.py", missing) &&
            ::access(program.c_str(), X_OK) == 0)
            return program;
    }
    return "";
}

// The first python3 on PATH that can be run, as an absolute path (links
// kept: a virtual environment's program is one); "" when there is none.
std::string pythonOnPath() {
    const char* search = std::getenv("PATH");
    std::string folders = search != nullptr ? search : "";
    for (size_t begin = 0; begin <= folders.size();) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string folder = folders.substr(begin, end - begin);
        begin = end + 1;
        std::error_code error;
        const std::filesystem::path program = std::filesystem::absolute(
            std::filesystem::path(folder.empty() ? "." : folder) / "python3", error);
        if (!error && std::filesystem::is_regular_file(program, error) &&
            ::access(program.c_str(), X_OK) == 0)
            return program;
    }
    return "";
}

// "X.Y.Z" of a version text such as " 3.11.2" or "3.11.2.final.0"; "?"
// when it does not begin with three numbers.
std::string microVersion(const std::string& text) {
    std::istringstream in(text);
    unsigned major = 0, minor = 0, micro = 0;
    char first = 0, second = 0;
    if (!(in >> major >> first >> minor >> second >> micro) || first != '.' || second != '.') return "?";
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

// The Python version "X.Y.Z" that the virtual environment of `program`
// records (its pyvenv.cfg beside the program or a folder above, where
// Python looks), "?" when it records none or cannot be read, or nullopt
// when `program` is in no virtual environment.
std::optional<std::string> environmentVersion(const std::filesystem::path& program) {
    for (const std::filesystem::path& folder : {program.parent_path(), program.parent_path().parent_path()}) {
        std::error_code error;
        const std::filesystem::file_status found =
            std::filesystem::symlink_status(folder / "pyvenv.cfg", error);
        if (error && error != std::errc::no_such_file_or_directory) return "?";
        if (!std::filesystem::exists(found)) continue;
        std::ifstream config(folder / "pyvenv.cfg");
        std::string version = "?";
        for (std::string line; std::getline(config, line);) {
            const size_t equals = line.find('=');
            std::istringstream key(line.substr(0, equals));
            std::string word;
            key >> word;
            if (equals != std::string::npos && (word == "version" || word == "version_info"))
                version = microVersion(line.substr(equals + 1));
        }
        return version;
    }
    return std::nullopt;
}

}  // namespace

ChosenInterpreter chooseInterpreter() {
    ChosenInterpreter chosen{libraryInterpreter(), ""};
    const std::string onPath = pythonOnPath();
    if (onPath.empty()) return chosen;
    const std::string own = libraryVersion();
    const std::string instead =
        chosen.program.empty() ? "" : "; scripts run with " + glr::quoted(chosen.program) + " instead";
    if (const std::optional<std::string> version = environmentVersion(onPath)) {
        if (*version == own) return {onPath, ""};
        chosen.note = "the virtual environment of python3 on PATH (" + glr::quoted(onPath) + ") is Python " +
                      *version + ", not the program's " + own + instead;
        return chosen;
    }
    std::error_code error;
    if (!chosen.program.empty() && std::filesystem::equivalent(onPath, chosen.program, error)) return chosen;
    const std::filesystem::path prefix =
        std::filesystem::canonical(onPath, error).parent_path().parent_path();
    if (!error && std::filesystem::is_regular_file(prefix / "lib" / libraryFolderName() / "os.py", error))
        chosen.note = "python3 on PATH (" + glr::quoted(onPath) + ") is another install of Python " +
                      std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION) +
                      " than the program's " + own + instead;
    return chosen;
}

}  // namespace KPX
