// The export layer as the program entry calls it: the command line, the
// error count and the exit codes reported by the model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rvx {

// One exit code reported by the model or a plug-in, with where it came from.
struct rvx_exitcode_record {
    int32_t exitcode;
    std::string origin;
    std::string message;
    std::string details;
};

// One exported subsystem in the process.
void rvx_set_single_xsm();
bool rvx_is_single_xsm();

// Applies the command line after the program's own options: parameters,
// listings, run limit, statistics. `usage` is the program's own usage text,
// printed by --help before the layer's options. A bad command line, or a
// failure while reading the tree's descriptions, prints one line on standard
// error and ends the process with status 1; --help (which wins over any
// mistake) and the listings end it with status 0.
void rvx_parse_and_configure(int argc, char** argv, const char* usage, bool exit_on_error);

// Applied to the scheduler mapping when the tree is built.
void rvx_set_min_sync_latency(double seconds);
double rvx_get_min_sync_latency();

// Whether the run has begun: start-up (the tree, plug-ins, loads, a restored
// checkpoint) is over; marked by the subsystem. Any thread.
bool rvx_run_began();
void rvx_mark_run_begun();

// Errors reported by the tree (error and fatal messages, fatal stops).
int rvx_get_error_count();
void rvx_add_error();

void rvx_add_exitcode(const rvx_exitcode_record& record);
std::vector<rvx_exitcode_record> rvx_get_exitcode_list();

}  // namespace rvx
