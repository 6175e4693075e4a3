// The export layer's command-line grammar: GNU-style long options, each
// also accepted as --option=value, and their short forms.
#pragma once

#include "rvx/framework/rvx_image_loads.h"
#include "runtime/text/shown_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rvx {

// A command-line or configuration mistake; its text is one line.
class rvx_usage_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Error lines quote outside input through the shared escaping.
using glr::escaped;
using glr::quoted;

enum class listing_format { none, text, json };

// One PATH=VALUE setting and where it was written.
struct rvx_setting {
    std::string path;
    std::string value;
    // "FILE:LINE" for a line of a configuration file, empty for the command line.
    std::string origin = {};

    bool operator==(const rvx_setting& other) const {
        return path == other.path && value == other.value && origin == other.origin;
    }
};

struct rvx_options {
    bool help = false;
    // Settings in command-line order, configuration files read in place.
    std::vector<rvx_setting> settings;
    bool list_components = false;
    listing_format list_parameters = listing_format::none;
    std::optional<double> run_time_seconds;
    bool statistics = false;
    // Trace plug-in libraries in command-line order.
    std::vector<std::string> trace_plugins;
    // The Opal debug server's port when it is to listen (0: a free one).
    std::optional<uint16_t> debug_port;
    // Where it listens when not on the loopback address.
    std::optional<std::string> debug_address;
    // Hold the simulation at time 0 until a debugger runs it.
    bool debug_start_stopped = false;
    // Application images in command-line order.
    std::vector<rvx_image_load> loads;
    // Checkpoint directories, checked at start-up.
    std::optional<std::string> save_checkpoint;
    std::optional<std::string> restore_checkpoint;
};

// Parses argv[1..argc-1]; throws rvx_usage_error naming the bad option or
// value, unless -h or --help is among the arguments: the result then asks
// for help only.
rvx_options parse_options(int argc, char** argv);

// Whether -h or --help is among argv[1..argc-1].
bool asks_for_help(int argc, char** argv);

// PATH=VALUE split at the first '='; throws when there is none or PATH is empty.
rvx_setting split_setting(const std::string& text);

// A --run-time that the simulation can represent with `tick_seconds` per
// tick: 0, or a value that rounds to at least one tick and at most the
// largest simulated time. Throws rvx_usage_error otherwise.
double checked_run_time(double seconds, double tick_seconds);

// The text of the layer's options for --help.
const char* options_help();

}  // namespace rvx
