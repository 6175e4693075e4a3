/*
 * Works out from an environment variable whether the fast RAM is used and which file configures
 * it, and prints the monitor parameters. The constructor marks the record invalid first and valid
 * only as its last step, so each early return leaves the fast RAM off with an empty file name.
 * getConfig shares one record through the process registry.
 */
#include "bus/fastram/fast_ram_config.h"

#include <cstring>
#include <iomanip>
#include <ostream>
#include <string>

#include "bus/records/printers.h"
#include "runtime/bool_text.h"
#include "runtime/environment.h"
#include "runtime/process_singleton.h"

namespace FastRAM {

namespace {

constexpr const char* kFastRAMVariable = "GLINTRUN_FASTRAM";
constexpr const char* kDefaultConfigFile = "FastRAM.cfg";
constexpr int kMonitorNameWidth = 47;

}  // namespace

FastRAMConfig::FastRAMConfig() {
    // Zeroing the array also provides the terminator: it is one byte longer than the longest name
    // copied below, 4096 characters.
    std::memset(fileName_, 0, sizeof fileName_);
    valid_ = 0;
    std::string value;
    if (!GLWEnvironmentVariables::try_get_env(kFastRAMVariable, value, true) || value.empty()) return;
    // The boolean reading is tried first, so a file whose bare name is a boolean word cannot be
    // chosen by that name.
    int notABoolean = 0;
    const bool on = parseBool(value.c_str(), &notABoolean);
    if (!notABoolean && !on) return;
    const std::string name = notABoolean ? value.substr(0, kFileNameLength) : kDefaultConfigFile;
    std::memcpy(fileName_, name.data(), name.size());
    valid_ = 1;
}

FastRAMConfig& getConfig() {
    static ProcessSingleton::Pointer<FastRAMConfig> config(kConfigSingletonName);
    return *config;
}

void GlobalMonitorConfig::print(std::ostream& os, const char* prefix) const {
    const auto line = [&](const char* name, auto value) {
        os << prefix << std::setw(kMonitorNameWidth) << name << "= " << value << '\n';
    };
    // Must come before the manipulators, since left, fill and boolalpha persist on the stream.
    // setw holds for one output only, which is why each line sets it again.
    qfx::StreamFormatGuard restore(os);
    os << std::left << std::setfill(' ') << std::boolalpha;
    line("number_of_monitors", number_of_monitors);
    line("log2_granule_size", log2_granule_size);
    line("match_secure_state", match_secure_state);
    line("match_access_width", match_access_width);
    line("apply_access_width_criteria_to_non_excl_stores", apply_access_width_criteria_to_non_excl_stores);
    line("clear_on_stex_success", clear_on_stex_success);
    line("clear_on_stex_address_mismatch", clear_on_stex_address_mismatch);
    line("clear_on_store_from_same_master", clear_on_store_from_same_master);
    line("clear_on_atomic_from_same_master", clear_on_atomic_from_same_master);
}

}  // namespace FastRAM
