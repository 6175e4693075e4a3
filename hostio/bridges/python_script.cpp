#include "hostio/bridges/python_script.h"

#include <cstdio>
#include <sstream>

#include "hostio/bridges/python_instance.h"
#include "runtime/library_loader.h"

namespace KPX {

namespace {

bool fileReadable(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// Opens the interpreter's module on the first call, from beside the program
// or else from where it was built, and keeps it open for the life of the
// process (an interpreter does not survive being unmapped). Null,
// with the loader's reasons printed once on standard error, when it does not
// open.
PythonScriptHostMaker hostMaker() {
    static const PythonScriptHostMaker maker = [] {
        std::ostringstream errors;
        const void* anchor = reinterpret_cast<const void*>(&fileReadable);
        LibraryHandle handle = openLibrary(anchor, kPythonHostLibrary, errors, false);
        if (!handle) {
            handle =
                openLibraryPath(std::string(ZRK_PYTHON_HOST_BUILD_DIR) + "/" + kPythonHostLibrary, false);
            if (!handle) errors << lastLibraryError() << '\n';
        }
        auto* entry =
            handle ? reinterpret_cast<PythonScriptHostMaker>(findLibrarySymbol(handle, kPythonHostEntry))
                   : nullptr;
        if (handle && !entry) errors << lastLibraryError() << '\n';
        if (!entry) {
            std::fputs(errors.str().c_str(), stderr);
            std::fflush(stderr);
        }
        return entry;
    }();
    return maker;
}

// A host without a script has no function to call.
template <class Call>
void callHost(PythonScriptHost* host, const char* function, Call call) {
    if (host)
        call(*host);
    else
        printScriptFunctionFailure(function);
}

}  // namespace

void PythonScript::load(const std::string& path, const std::string& moduleName,
                        const std::string& failureText) {
    if (!fileReadable(path + "/" + moduleName + ".py")) return;
    if (!host_) {
        PythonScriptHostMaker maker = hostMaker();
        if (!maker) return;
        host_.reset(maker(loom::PythonInstance::instance()));
    }
    host_->load(path, moduleName, failureText);
}

void PythonScript::callInt(const char* function, std::initializer_list<uint32_t> arguments,
                           uint32_t* result) {
    callHost(host_.get(), function,
             [&](PythonScriptHost& host) { host.callInt(function, arguments, result); });
}

void PythonScript::callSignedInt(const char* function, uint32_t first, std::optional<int32_t> second,
                                 int32_t* result) {
    callHost(host_.get(), function,
             [&](PythonScriptHost& host) { host.callSignedInt(function, first, second, result); });
}

void PythonScript::callBytes(const char* function, const uint8_t* data, uint32_t length,
                             uint8_t* destination) {
    callHost(host_.get(), function,
             [&](PythonScriptHost& host) { host.callBytes(function, data, length, destination); });
}

}  // namespace KPX
