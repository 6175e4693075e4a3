// The numbered names in use ("<base>_1", "<base>_2", ...), kept as runs of
// numbers per base, so that the first free name after a base is found at
// once however many of its numbers are taken.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace rvx {

class OpalNameSuffixes {
public:
    // A name taken or given back; names without a number after their last
    // '_' (decimal, from 1, without a leading 0) are not kept.
    void add(const std::string& name);
    void remove(const std::string& name);
    // base + "_" + the lowest number from 1 not taken after base.
    std::string firstFree(const std::string& base) const;

private:
    using Runs = std::map<uint64_t, uint64_t>;  // first number of each run -> its last

    std::unordered_map<std::string, Runs> runs_;  // by base
};

}  // namespace rvx
