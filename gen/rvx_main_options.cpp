#include "gen/rvx_main_options.h"

#include "rvx/framework/rvx_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rvx {

namespace {

enum class main_option { quantum, min_sync_latency, log, no_exitcode, version };

struct option_form {
    const char* text;
    // An exact match, or a prefix that carries "=value".
    bool prefix;
    main_option option;
    bool takes_value;
};

// Every recognised form; a short option with its value attached and no "="
// (-Q5) is not among them and goes to the export layer.
const option_form kForms[] = {
    {"-Q", false, main_option::quantum, true},
    {"-Q=", true, main_option::quantum, true},
    {"--quantum", false, main_option::quantum, true},
    {"--quantum=", true, main_option::quantum, true},
    {"-M", false, main_option::min_sync_latency, true},
    {"-M=", true, main_option::min_sync_latency, true},
    {"--min-sync-latency", false, main_option::min_sync_latency, true},
    {"--min-sync-latency=", true, main_option::min_sync_latency, true},
    {"--log", false, main_option::log, true},
    {"--log=", true, main_option::log, true},
    {"--disable-model-exitcode", false, main_option::no_exitcode, false},
    {"--version", false, main_option::version, false},
};

const option_form* match(const char* argument) {
    for (const option_form& form : kForms) {
        const bool matched = form.prefix ? std::strncmp(argument, form.text, std::strlen(form.text)) == 0
                                         : std::strcmp(argument, form.text) == 0;
        if (matched) return &form;
    }
    return nullptr;
}

// The option a form belongs to, without the "=" of a prefix form.
std::string option_name(const option_form& form) {
    const std::string text = form.text;
    return form.prefix ? text.substr(0, text.size() - 1) : text;
}

// The largest tick count taken: 1e7 seconds, beyond the simulated time
// SystemC can count at its default resolution.
constexpr unsigned long long kMaxTicks = 1000000000000000ULL;

// A whole decimal number from 0 to kMaxTicks; false for anything else.
bool read_ticks(const std::string& value, double& out) {
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value.front()))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long ticks = std::strtoull(value.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || ticks > kMaxTicks) return false;
    out = static_cast<double>(ticks);
    return true;
}

}  // namespace

rvx_main_extraction extract_main_options(int argc, char** argv, rvx_main_settings& settings) {
    rvx_main_extraction result;
    const std::string program = argc > 0 && argv[0] ? argv[0] : "";
    // The first mistake; the scan goes on so that a --help further on still reaches the layer.
    std::string error;
    int write = 1;
    for (int read = 1; read < argc; ++read) {
        const char* argument = argv[read];
        const option_form* form = argument ? match(argument) : nullptr;
        if (!form) {
            argv[write++] = argv[read];
            continue;
        }
        std::string value;
        if (form->takes_value) {
            const char* equals = std::strchr(argument, '=');
            if (equals) {
                value = equals + 1;
            } else if (read + 1 < argc) {
                value = argv[++read];
            } else {
                if (error.empty()) error = program + ": option '" + argument + "' requires an argument\n";
                break;
            }
        }
        switch (form->option) {
            case main_option::quantum:
            case main_option::min_sync_latency: {
                double& target = form->option == main_option::quantum ? settings.quantum_ticks
                                                                      : settings.min_sync_latency_ticks;
                if (!read_ticks(value, target) && error.empty())
                    error = program + ": option '" + option_name(*form) +
                            "' needs a whole tick count from 0 to " + std::to_string(kMaxTicks) + ", not " +
                            quoted(value) + "\n";
                break;
            }
            case main_option::log:
                settings.log_file = value;
                break;
            case main_option::no_exitcode:
                settings.exitcode_retrieval = false;
                break;
            case main_option::version:
                settings.version_only = true;
                break;
        }
    }
    for (int i = write; i < argc; ++i) argv[i] = nullptr;
    result.argc = write;
    result.help = asks_for_help(write, argv);
    if (!result.help) result.error = error;
    return result;
}

}  // namespace rvx
