// The board's TQB2 and Tarn maps, transcribed from the board's description
// of them: each range with the slave port it reaches (or the decoder or
// switch that aborts it) and the address the slave receives.
#pragma once

#include <cstdint>
#include <vector>

namespace board_test {

struct MapRange {
    uint64_t low;
    uint64_t high;
    // A slave port, or "aborted by <decoder or switch>".
    const char* end;
    // The address the slave receives for `low`.
    uint64_t atLow;
    // The end when the platform type is 3, if another.
    const char* onTypeThree = nullptr;
};

inline constexpr const char* kTqb2Abort = "aborted by tqb2_busdecoder";

// The TQB2 map; `extraPsram`: PSRAM behind 0x22000000 (platform type 0 with
// extra PSRAM).
std::vector<MapRange> tqb2Map(bool extraPsram);
// The Tarn map with the default 32 MiB of extra PSRAM.
std::vector<MapRange> tarnssMap();

// Whether `end` names no slave.
bool aborted(const char* end);

}  // namespace board_test
