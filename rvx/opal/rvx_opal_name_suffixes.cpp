/*
 * Keeps, for each base name, the numbers taken by names of the form base_number, and finds the
 * lowest free one without trying names in turn. Each base maps the first number of a run to its
 * last. Runs never overlap or touch: add merges them, remove splits them, and firstFree relies on
 * it.
 */
#include "rvx/opal/rvx_opal_name_suffixes.h"

#include <iterator>

namespace rvx {

namespace {

// Splits "<base>_<number>"; false for any other name.
bool splitNumbered(const std::string& name, std::string& base, uint64_t& number) {
    // The last underscore splits, so a_b_3 has the base a_b. Numbers starting with 0 do not count,
    // as firstFree makes none.
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) return false;
    const size_t digits = name.size() - underscore - 1;
    // Up to 19 digits fit; more are no number that a base could be given.
    if (digits == 0 || digits > 19 || name[underscore + 1] == '0') return false;
    number = 0;
    for (size_t at = underscore + 1; at < name.size(); ++at) {
        if (name[at] < '0' || name[at] > '9') return false;
        number = number * 10 + static_cast<uint64_t>(name[at] - '0');
    }
    base = name.substr(0, underscore);
    return true;
}

}  // namespace

void OpalNameSuffixes::add(const std::string& name) {
    std::string base;
    uint64_t number = 0;
    if (!splitNumbered(name, base, number)) return;
    Runs& runs = runs_[base];
    auto next = runs.upper_bound(number);
    auto run = next;
    // With runs 1-3 and 5-6, adding 4 extends the first to 1-4, and the merge below makes it 1-6.
    if (next != runs.begin() && std::prev(next)->second + 1 >= number) {
        run = std::prev(next);
        if (run->second < number) run->second = number;
    } else {
        run = runs.emplace_hint(next, number, number);
    }
    if (next != runs.end() && next->first == run->second + 1) {
        run->second = next->second;
        runs.erase(next);
    }
}

void OpalNameSuffixes::remove(const std::string& name) {
    std::string base;
    uint64_t number = 0;
    if (!splitNumbered(name, base, number)) return;
    const auto found = runs_.find(base);
    if (found == runs_.end()) return;
    Runs& runs = found->second;
    auto next = runs.upper_bound(number);
    if (next == runs.begin()) return;
    const auto run = std::prev(next);
    const uint64_t first = run->first;
    const uint64_t last = run->second;
    if (last < number) return;
    // Removing 4 from 1-6 adds 5-6 here and then shortens the old run to 1-3.
    if (number < last) runs.emplace_hint(next, number + 1, last);
    if (first < number)
        run->second = number - 1;
    else
        runs.erase(run);
    if (runs.empty()) runs_.erase(found);
}

std::string OpalNameSuffixes::firstFree(const std::string& base) const {
    const auto found = runs_.find(base);
    uint64_t number = 1;
    // Runs 1-3 and 5-6 give 4; a first run of 2-4 gives 1.
    if (found != runs_.end() && found->second.begin()->first == 1) number = found->second.begin()->second + 1;
    return base + "_" + std::to_string(number);
}

}  // namespace rvx
