// The script host of one Python bridge: its own sub-interpreter of the
// process's interpreter, into which the bridge's script module is imported,
// and the calls of the module's functions with their argument and result
// conversions. Every entry into Python takes the interpreter lock with the
// host's thread state and gives it back before returning. The interpreter is
// loaded with the first script that exists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "hostio/bridges/python_script_host.h"

namespace KPX {

class PythonScript {
public:
    PythonScript() = default;
    PythonScript(const PythonScript&) = delete;
    PythonScript& operator=(const PythonScript&) = delete;
    ~PythonScript() { unload(); }

    // Imports `moduleName` from `path` and calls its "init". A missing file
    // leaves the host empty and a failed import leaves it without module,
    // both silently; a file that is there but cannot be read (a folder, a
    // FIFO, a link that loops, no permission) leaves the host empty too,
    // with one line on standard error naming `bridge`, the file and why, and
    // counts as a failed read of the run's (status 1). A module without a
    // callable "init" prints `failureText` and ends the process with status
    // 1. The modules in `path` are noted as the run's inputs. When the
    // interpreter's module beside the program is missing or refused, one
    // line on standard error names `bridge`, the script and the reason, and
    // the host stays empty.
    void load(const std::string& bridge, const std::string& path, const std::string& moduleName,
              const std::string& failureText);
    // Ends the script and lets go of the interpreter; a host whose script is
    // left as it is (PythonScriptHost::end) stays until the process ends.
    void unload() {
        if (host_ && !host_->end()) static_cast<void>(host_.release());
        host_.reset();
    }

    // True once "init" has been called.
    bool ready() const { return host_ && host_->ready(); }
    bool hasModule() const { return host_ && host_->hasModule(); }

    // Calls `function` with up to two unsigned arguments; stores the low 32
    // bits of its unsigned result (0xFFFFFFFF when it is none or the call
    // raised) when `result` is given. A missing or non-callable function
    // prints its failure line and stores nothing.
    void callInt(const char* function, std::initializer_list<uint32_t> arguments = {},
                 uint32_t* result = nullptr);
    // The same with a signed second argument and a signed result (-1 on failure).
    void callSignedInt(const char* function, uint32_t first, std::optional<int32_t> second = std::nullopt,
                       int32_t* result = nullptr);
    // Calls `function` with (a bytearray copy of `data`, length), or with
    // (length) alone when `data` is null. When `destination` is given it
    // receives at most `length` bytes of the result's buffer, the rest zero.
    void callBytes(const char* function, const uint8_t* data, uint32_t length, uint8_t* destination);

private:
    std::unique_ptr<PythonScriptHost> host_;
};

}  // namespace KPX
