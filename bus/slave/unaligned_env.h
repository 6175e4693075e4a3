// GLINTRUN_BUS_SLAVE_UNALIGNED: the shares of aligned and unaligned storage
// that a run asks of bus slaves, as "percent_aligned_host_page=<n>,
// percent_aligned_1KiB=<n>". The shares are only reported.
#pragma once

#include <cstdint>
#include <string>

namespace qfx {

inline constexpr const char* kUnalignedSharesVariable = "GLINTRUN_BUS_SLAVE_UNALIGNED";

struct UnalignedShares {
    enum Outcome { Ok, ParseFailure, TooLarge };
    Outcome outcome = Ok;
    uint64_t host = 100;  // percent_aligned_host_page
    uint64_t kib = 0;     // percent_aligned_1KiB
    // percent_unaligned_1KiB; meaningful when the outcome is Ok.
    uint64_t unaligned() const { return 100 - host - kib; }
};

// The shares that `value` sets. An absent host share is what the 1 KiB share
// leaves of 100. TooLarge keeps the shares read (an absent host as 0).
UnalignedShares parseUnalignedShares(const std::string& value);

// Reads the variable and, when it is set, prints the shares to the standard
// output; on a malformed value or shares above 100 in total, prints why to
// the standard error and aborts.
void reportUnalignedShares();

}  // namespace qfx
