// The process-wide log of the parameters with which parents create their
// children, kept while GLINTRUN_LOGPARAMS asks for it. The log lives in
// memory; the dump operations write it out on request.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "debug/core/params.h"

class ParamsLogger {
public:
    // Instance name -> parameter name -> value text (a history such as "1 -> 2").
    using Log = std::map<std::string, std::map<std::string, std::string>>;

    // True when GLINTRUN_LOGPARAMS is set to neither the empty text nor "0".
    // Read afresh on every call.
    static bool isEnabled();

    void logParameter(const std::string& instance, const std::string& name, const std::string& value);

    void dump(std::ostream& out) const;
    void dumpIfEnabled(std::ostream& out) const;
    void dumpToFile(const std::string& fileName) const;
    // To GLINTRUN_LOGPARAMS_FILE when set and writable, else to standard output.
    void dumpToConfiguredDestination() const;

    const Log& entries() const { return log_; }

private:
    Log log_;
};

namespace loom {

// Logs every entry of `params` under `instance`, in key order, when logging is enabled.
void logParametersIfRequested(ParamsLogger& logger, const std::string& instance, const Params& params);

// The process's parameter log, inside the process-wide loom::GlobalData.
ParamsLogger& getGlobalData();

}  // namespace loom
