/*
 * Takes two readings of a process's running totals from the proc file system and turns their
 * difference into per-iteration benchmark counters. A caller takes the first reading before its
 * loop and passes it to the report, which takes the second itself.
 */
#include "bench/rvx/program_usage.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zrkbench {

ProgramUsage usageOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command, whose name may hold blanks: state is
    // field 3, minflt 10, utime 14 and stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    // The list starts at field 3, so field n sits at index n - 3: minflt at 7, utime at 11, stime
    // at 12.
    std::vector<std::string> field((std::istream_iterator<std::string>(fields)), {});
    if (field.size() < 13) throw std::runtime_error("no usage of the program");
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    return {std::stod(field[7]), (std::stod(field[11]) + std::stod(field[12])) / tick};
}

void reportUsage(benchmark::State& state, pid_t pid, const ProgramUsage& before) {
    const ProgramUsage after = usageOf(pid);
    state.counters["page_faults"] =
        benchmark::Counter(after.pageFaults - before.pageFaults, benchmark::Counter::kAvgIterations);
    state.counters["program_cpu_us"] =
        benchmark::Counter((after.cpuSeconds - before.cpuSeconds) * 1e6, benchmark::Counter::kAvgIterations);
}

}  // namespace zrkbench
