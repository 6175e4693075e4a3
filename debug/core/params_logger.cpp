/*
 * Collects parameter values per instance in memory and writes them as headed text blocks to a
 * stream, a file or standard output. Recording and the gated dumps reread the environment, so
 * changing the variable during a run takes effect at the next call, while dump itself writes
 * unconditionally. Dumping does not clear the log, so a later dump repeats the earlier entries
 * along with the new ones.
 */
#include "debug/core/params_logger.h"

#include <fstream>
#include <iostream>

#include "runtime/environment.h"
#include "runtime/text/shown_text.h"

namespace {

constexpr const char* kLogParamsVariable = "GLINTRUN_LOGPARAMS";
constexpr const char* kLogParamsFileVariable = "GLINTRUN_LOGPARAMS_FILE";
constexpr const char* kSeparatorLine = "#******************************************************";

void reportUnopenable(const std::string& fileName) {
    std::cerr << "ParamsLogger: Unable to open file '" << glr::escaped(fileName) << "'";
}

}  // namespace

bool ParamsLogger::isEnabled() {
    if (!GLWEnvironmentVariables::is_env_present_noexcept(kLogParamsVariable)) return false;
    std::string value;
    if (!GLWEnvironmentVariables::try_get_env(kLogParamsVariable, value, true))
        return false;  // removed since the presence test
    return !value.empty() && value != "0";
}

void ParamsLogger::logParameter(const std::string& instance, const std::string& name,
                                const std::string& value) {
    if (!isEnabled()) return;
    auto& parameters = log_[instance];
    auto found = parameters.find(name);
    if (found == parameters.end()) {
        parameters.emplace(name, value);
        return;
    }
    // A repeated parameter keeps its history: 1 and then 2 are stored as "1 -> 2", and equal
    // values are not merged, so 3 and 3 give "3 -> 3". The arrow is left out when either side is
    // empty.
    std::string& stored = found->second;
    if (!stored.empty() && !value.empty()) stored += " -> ";
    stored += value;
}

void ParamsLogger::dump(std::ostream& out) const {
    for (const auto& instance : log_) {
        out << kSeparatorLine << std::endl;
        out << "# " << instance.first << std::endl;
        out << kSeparatorLine << std::endl;
        for (const auto& parameter : instance.second)
            out << parameter.first << ": " << parameter.second << std::endl;
    }
}

void ParamsLogger::dumpIfEnabled(std::ostream& out) const {
    if (isEnabled()) dump(out);
}

void ParamsLogger::dumpToFile(const std::string& fileName) const {
    if (!isEnabled()) return;
    std::ofstream file(fileName, std::ios::out | std::ios::trunc);
    if (!file) {
        reportUnopenable(fileName);
        return;
    }
    if (isEnabled()) dump(file);
}

void ParamsLogger::dumpToConfiguredDestination() const {
    if (!isEnabled()) return;
    std::string fileName;
    GLWEnvironmentVariables::try_get_env(kLogParamsFileVariable, fileName, true);
    if (!fileName.empty()) {
        // Opening the probe already creates or empties the file. The stream closes at the end of
        // this block, before dumpToFile opens the same path again.
        std::ofstream probe(fileName, std::ios::out | std::ios::trunc);
        if (!probe) {
            reportUnopenable(fileName);
            // An empty name selects standard output below, so an unwritable file does not lose the
            // dump.
            fileName.clear();
        }
    }
    if (!fileName.empty())
        dumpToFile(fileName);
    else if (isEnabled())
        dump(std::cout);
}

namespace loom {

void logParametersIfRequested(ParamsLogger& logger, const std::string& instance, const Params& params) {
    // Spares the walk over params while logging is off; logParameter still checks for each entry.
    if (!ParamsLogger::isEnabled()) return;
    for (const auto& entry : params) logger.logParameter(instance, entry.first, entry.second);
}

}  // namespace loom
