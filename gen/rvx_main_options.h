// The program entry's own options, taken out of the argument vector before
// the rest goes to the export layer.
#pragma once

#include <optional>
#include <string>

namespace rvx {

// A tick of these settings is 10 ns.
inline constexpr double kMainTicksPerSecond = 1e8;

struct rvx_main_settings {
    double quantum_ticks = 10000;
    double min_sync_latency_ticks = 100;
    bool exitcode_retrieval = true;
    bool version_only = false;
    // The SystemC report log file of the last --log.
    std::optional<std::string> log_file;
};

struct rvx_main_extraction {
    // The count of the compacted vector (the program name and the kept arguments).
    int argc = 0;
    // Set when the vector cannot be used: the whole message, line end included.
    // Left empty when -h or --help is among the kept arguments: help wins.
    std::string error;
    // Whether -h or --help is among the kept arguments.
    bool help = false;
};

// Takes the entry's options out of argv (argc entries), keeping the other
// arguments in order behind argv[0] and nulling the freed slots. -Q and -M
// values must be whole decimal numbers from 0 to 1e15 ticks; anything else
// (no number, trailing text, a sign, a fraction, an exponent) is refused.
rvx_main_extraction extract_main_options(int argc, char** argv, rvx_main_settings& settings);

}  // namespace rvx
