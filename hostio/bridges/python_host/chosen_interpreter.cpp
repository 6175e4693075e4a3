#include "hostio/bridges/python_host/chosen_interpreter.h"

#include <Python.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "runtime/file_kind.h"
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

// The folders PATH names, or the default search path when PATH is not set
// (as execvp searches).
std::string searchPath() {
    if (const char* search = std::getenv("PATH")) return search;
    std::string folders(::confstr(_CS_PATH, nullptr, 0), '\0');
    if (!folders.empty()) folders.resize(::confstr(_CS_PATH, folders.data(), folders.size()) - 1);
    return folders;
}

// The first python3 on the search path that can be run, as an absolute
// path in normal form (links kept: a virtual environment's program is one);
// "" when there is none.
std::string pythonOnPath() {
    const std::string folders = searchPath();
    for (size_t begin = 0; begin <= folders.size();) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string folder = folders.substr(begin, end - begin);
        begin = end + 1;
        std::error_code error;
        const std::filesystem::path program =
            std::filesystem::absolute(std::filesystem::path(folder.empty() ? "." : folder) / "python3", error)
                .lexically_normal();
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

// What the virtual environment of a program records of its Python: the
// folder of the program it was made from and its version (each "" when
// not recorded), or why its pyvenv.cfg cannot be read.
struct Environment {
    std::string home;
    std::string version;
    std::string problem;
};

// The words of pyvenv.cfg that say which Python made the environment.
Environment readEnvironment(const std::filesystem::path& config) {
    Environment environment;
    const glr::OpenedFile opened =
        glr::openFileOfKind(AT_FDCWD, config.string(), O_RDONLY, glr::FileKinds::regular);
    if (opened.fd < 0) {
        environment.problem = opened.reason;
        return environment;
    }
    std::string text;
    char block[4096];
    for (ssize_t count; (count = ::read(opened.fd, block, sizeof block)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            environment.problem = std::strerror(errno);
            break;
        }
        text.append(block, static_cast<size_t>(count));
    }
    ::close(opened.fd);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::istringstream key(line.substr(0, equals));
        std::string word;
        key >> word;
        // Python reads the keys in any case.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(equals + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        if (word == "home")
            environment.home = value;
        else if (word == "version" || word == "version_info")
            environment.version = microVersion(value);
    }
    return environment;
}

// The pyvenv.cfg of the virtual environment of `program` (beside the
// program or in the folder above, where Python looks), or "" when
// `program` is in no virtual environment.
std::filesystem::path environmentConfig(const std::filesystem::path& program) {
    for (const std::filesystem::path& folder : {program.parent_path(), program.parent_path().parent_path()}) {
        std::error_code error;
        const std::filesystem::file_status found =
            std::filesystem::symlink_status(folder / "pyvenv.cfg", error);
        if (error.value() != ENOENT && (error || std::filesystem::exists(found)))
            return folder / "pyvenv.cfg";
    }
    return {};
}

// Whether `first` and `second` name one file or folder.
bool same(const std::filesystem::path& first, const std::filesystem::path& second) {
    std::error_code error;
    return !first.empty() && !second.empty() && std::filesystem::equivalent(first, second, error);
}

// Why the virtual environment whose pyvenv.cfg is `config`, of the program
// `onPath`, is not of the library's own Python `own` (its program
// `program`, "" when unknown), or "". Where its Python lives decides: the
// folder it records as home, which Python itself takes, else the program
// its python3 leads to; only an environment with neither is judged by its
// version.
std::string otherEnvironment(const std::filesystem::path& config, const std::string& onPath,
                             const std::string& program, const std::string& own) {
    const Environment environment = readEnvironment(config);
    if (!environment.problem.empty())
        return "the virtual environment of python3 on PATH (" + glr::quoted(onPath) +
               ") cannot be used: " + glr::quoted(config.string()) +
               " cannot be read: " + environment.problem;
    if (!environment.home.empty()) {
        if (same(environment.home, std::filesystem::path(program).parent_path())) return "";
        return "the virtual environment of python3 on PATH (" + glr::quoted(onPath) + ") was made from " +
               glr::quoted(environment.home) + ", not from the program's Python " + own;
    }
    if (same(onPath, program) || (!environment.version.empty() && environment.version == own)) return "";
    if (environment.version.empty())
        return "the virtual environment of python3 on PATH (" + glr::quoted(onPath) +
               ") records neither home nor version, and its python3 is not the program's Python " + own;
    return "the virtual environment of python3 on PATH (" + glr::quoted(onPath) + ") is Python " +
           environment.version + ", not the program's " + own;
}

}  // namespace

ChosenInterpreter chooseInterpreter() {
    ChosenInterpreter chosen{libraryInterpreter(), ""};
    const std::string onPath = pythonOnPath();
    if (onPath.empty()) return chosen;
    const std::string own = libraryVersion();
    const std::string instead =
        chosen.program.empty() ? "" : "; scripts run with " + glr::quoted(chosen.program) + " instead";
    if (const std::filesystem::path config = environmentConfig(onPath); !config.empty()) {
        chosen.note = otherEnvironment(config, onPath, chosen.program, own);
        if (chosen.note.empty()) return {onPath, ""};
        chosen.note += instead;
        return chosen;
    }
    std::error_code error;
    if (same(onPath, chosen.program)) return chosen;
    const std::filesystem::path prefix =
        std::filesystem::canonical(onPath, error).parent_path().parent_path();
    if (!error && std::filesystem::is_regular_file(prefix / "lib" / libraryFolderName() / "os.py", error))
        chosen.note = "python3 on PATH (" + glr::quoted(onPath) + ") is another install of Python " +
                      std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION) +
                      " than the program's " + own + instead;
    return chosen;
}

}  // namespace KPX
