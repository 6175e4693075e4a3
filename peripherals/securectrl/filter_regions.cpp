/*
 * Finds the filter record for a bus address: given a platform type, it returns the range that
 * holds the address, with its alias and the check it gets. The board table spells out the whole
 * 32-bit space, while the Tarn and Hlx300 lists hold reserved ranges alone and are expanded at
 * compile time into complete tables with open records in the gaps. An order check covers all three
 * lists before the expansion, which counts on ascending ranges. A lookup then picks one table and
 * scans it from the front.
 */
#include "peripherals/securectrl/filter_regions.h"

#include <array>
#include <cstddef>

namespace loom::periph::secctrl {

namespace {

constexpr uint8_t S = SECURE_ALIAS;
constexpr uint8_t NS = NONSECURE_ALIAS;
using K = RegionKind;

// Held in 64 bits so that one past it, 0x100000000, does not wrap to 0; isOrdered and withOpenGaps
// both compute that value after a range ending here.
constexpr uint64_t kLastAddress = 0xFFFFFFFF;

// clang-format off
constexpr FilterRegion kBoardRegions[] = {
    {0x00000000, 0x007FFFFF, NS, K::Flash},
    {0x00800000, 0x0FFFFFFF, NS, K::Reserved},
    {0x10000000, 0x107FFFFF, S,  K::Flash},
    {0x10800000, 0x1FFFFFFF, S,  K::Reserved},
    {0x20000000, 0x207FFFFF, NS, K::Sram},
    {0x20800000, 0x20FFFFFF, NS, K::Reserved},
    {0x21000000, 0x21FFFFFF, NS, K::Open2},
    {0x22000000, 0x23FFFFFF, NS, K::Reserved},
    {0x24000000, 0x2400FFFF, NS, K::Open3},
    {0x24010000, 0x2FFFFFFF, NS, K::Reserved},
    {0x30000000, 0x307FFFFF, S,  K::Sram},
    {0x30800000, 0x3FFFFFFF, S,  K::Reserved},
    {0x40000000, 0x4000FFFF, NS, K::Open4},
    {0x40010000, 0x4001FFFF, NS, K::AhbWindow},
    {0x40020000, 0x4002FFFF, NS, K::ApbWindow},
    {0x40030000, 0x401FFFFF, NS, K::Reserved},
    {0x40200000, 0x402FFFFF, NS, K::AhbSelect17},
    {0x40300000, 0x40FFFFFF, NS, K::Reserved},
    {0x41000000, 0x4100FFFF, NS, K::AhbSelect16},
    {0x41010000, 0x410FFFFF, NS, K::Reserved},
    {0x41100000, 0x4113FFFF, NS, K::AhbSelect16},
    {0x41140000, 0x48006FFF, NS, K::Reserved},
    {0x48007000, 0x48007FFF, NS, K::Open12},
    {0x48008000, 0x4FFFFFFF, NS, K::Reserved},
    {0x50000000, 0x5000FFFF, S,  K::Open4},
    {0x50010000, 0x5001FFFF, S,  K::AhbWindow},
    {0x50020000, 0x5002FFFF, S,  K::ApbWindow},
    {0x50030000, 0x501FFFFF, S,  K::Reserved},
    {0x50200000, 0x502FFFFF, S,  K::AhbSelect17},
    {0x50300000, 0x50FFFFFF, S,  K::Reserved},
    {0x51000000, 0x5100FFFF, S,  K::AhbSelect16},
    {0x51010000, 0x510FFFFF, NS, K::Reserved},
    {0x51100000, 0x5113FFFF, S,  K::AhbSelect16},
    {0x51140000, 0x57FFFFFF, S,  K::Reserved},
    {0x58000000, 0x5800FFFF, S,  K::Open9},
    {0x58010000, 0x5FFFFFFF, S,  K::Reserved},
    {0x60000000, 0x6FFFFFFF, NS, K::Reserved},
    {0x70000000, 0x7FFFFFFF, S,  K::Reserved},
    {0x80000000, 0x8FFFFFFF, NS, K::Reserved},
    {0x90000000, 0x9FFFFFFF, S,  K::Reserved},
    {0xA0000000, 0xAFFFFFFF, NS, K::Reserved},
    {0xB0000000, 0xBFFFFFFF, S,  K::Reserved},
    {0xC0000000, 0xCFFFFFFF, NS, K::Reserved},
    {0xD0000000, 0xDFFFFFFF, S,  K::Reserved},
    {0xE0000000, 0xEFFFFFFF, NS, K::Reserved},
    {0xF0000000, 0xF00FFFFF, NS, K::Open12},
    {0xF0100000, 0xF01FFFFF, NS, K::Reserved},
    {0xF0200000, 0xF0213FFF, NS, K::Open10},
    {0xF0214000, 0xFFFFFFFF, NS, K::Reserved},
};

// The Tarn platforms list only their reserved ranges, in address order;
// every address between them is open.
constexpr FilterRegion kTarnReserved[] = {
    {0x00800000, 0x0FFFFFFF, NS, K::Reserved},
    {0x10800000, 0x1FFFFFFF, S,  K::Reserved},
    {0x20020000, 0x23FFFFFF, NS, K::Reserved},
    {0x24010000, 0x27FFFFFF, NS, K::Reserved},
    {0x28400000, 0x2FFFFFFF, NS, K::Reserved},
    {0x30020000, 0x33FFFFFF, NS, K::Reserved},
    {0x34010000, 0x37FFFFFF, NS, K::Reserved},
    {0x38400000, 0x3FFFFFFF, NS, K::Reserved},
    {0x40005000, 0x4001EFFF, S,  K::Reserved},
    {0x40021000, 0x4002EFFF, S,  K::Reserved},
    {0x40030000, 0x4007FFFF, S,  K::Reserved},
    {0x40082000, 0x400FFFFF, S,  K::Reserved},
    {0x50005000, 0x5000FFFF, NS, K::Reserved},
    {0x50011000, 0x5001EFFF, NS, K::Reserved},
    {0x50030000, 0x5007FFFF, NS, K::Reserved},
    {0x50087000, 0x50087FFF, NS, K::Reserved},
    {0x5008A000, 0x500FFFFF, NS, K::Reserved},
    {0x60000000, 0x6FFFFFFF, NS, K::Reserved},
    {0x70000000, 0x7FFFFFFF, S,  K::Reserved},
    {0x81000000, 0x8FFFFFFF, NS, K::Reserved},
    {0x90000000, 0x9FFFFFFF, S,  K::Reserved},
    {0xA0000000, 0xAFFFFFFF, NS, K::Reserved},
    {0xB0000000, 0xBFFFFFFF, S,  K::Reserved},
    {0xC0000000, 0xCFFFFFFF, NS, K::Reserved},
    {0xD0000000, 0xDFFFFFFF, S,  K::Reserved},
    {0xE0000000, 0xEFFFFFFF, NS, K::Reserved},
    {0xF0001000, 0xFFFFFFFF, S,  K::Reserved},
};

// Like the Tarn list, this one leaves open ranges out: 0x40012000 to 0x40012FFF lies between two
// rows and so becomes an Open2 record. Deleting a row therefore opens its range.
constexpr FilterRegion kHlx300Reserved[] = {
    {0x01200000, 0x0FFFFFFF, NS, K::Reserved},
    {0x11200000, 0x1FFFFFFF, S,  K::Reserved},
    {0x22000000, 0x27FFFFFF, NS, K::Reserved},
    {0x28800000, 0x2FFFFFFF, S,  K::Reserved},
    {0x32000000, 0x37FFFFFF, S,  K::Reserved},
    {0x38800000, 0x3FFFFFFF, S,  K::Reserved},
    {0x40002000, 0x40011FFF, NS, K::Reserved},
    {0x40013000, 0x4001EFFF, NS, K::Reserved},
    {0x40020000, 0x4007FFFF, NS, K::Reserved},
    {0x40081000, 0x4008FFFF, NS, K::Reserved},
    {0x40094000, 0x400FFFFF, NS, K::Reserved},
    {0x48004000, 0x4801FFFF, NS, K::Reserved},
    {0x48021000, 0x4803FFFF, NS, K::Reserved},
    {0x48042000, 0x480FFFFF, NS, K::Reserved},
    {0x50002000, 0x50010FFF, S,  K::Reserved},
    {0x50013000, 0x5001EFFF, S,  K::Reserved},
    {0x50020000, 0x5007FFFF, S,  K::Reserved},
    {0x50081000, 0x50082FFF, S,  K::Reserved},
    {0x50087000, 0x5008FFFF, S,  K::Reserved},
    {0x50094000, 0x500FFFFF, S,  K::Reserved},
    {0x58010000, 0x5801FFFF, S,  K::Reserved},
    {0x5802A000, 0x5802DFFF, S,  K::Reserved},
    {0x58030000, 0x5803FFFF, S,  K::Reserved},
    {0x58042000, 0x580FFFFF, S,  K::Reserved},
    {0xE0000000, 0xEFFFFFFF, NS, K::Reserved},
    {0xF0001000, 0xFFFFFFFF, S,  K::Reserved},
};
// clang-format on

// Ascending, not overlapping, inside the 32-bit space.
template <size_t N>
constexpr bool isOrdered(const FilterRegion (&regions)[N]) {
    // The lowest start the next range may have. A later start passes too, so this check does not
    // notice a gap in kBoardRegions, where an uncovered address would end in firstHolding's
    // reserved record.
    uint64_t next = 0;
    for (const FilterRegion& region : regions) {
        if (region.low < next || region.high < region.low || region.high > kLastAddress) return false;
        next = region.high + 1;
    }
    return true;
}

// The same ranges with an open record in every gap, covering 0 to
// 0xFFFFFFFF; unused places at the end stay empty (low above high).
template <size_t N>
constexpr std::array<FilterRegion, 2 * N + 1> withOpenGaps(const FilterRegion (&reserved)[N]) {
    // N ranges leave at most N + 1 gaps, counting those before the first and after the last, hence
    // 2 * N + 1 places.
    std::array<FilterRegion, 2 * N + 1> table{};
    // A zeroed record would be the range 0 to 0 with kind Flash, which holds address 0; low 1
    // above high 0 holds no address.
    for (FilterRegion& region : table) region = {1, 0, NS, K::Open2};
    size_t used = 0;
    uint64_t next = 0;
    for (const FilterRegion& region : reserved) {
        // For kTarnReserved, next is 0 and the first range starts at 0x00800000, so an open record
        // 0 to 0x007FFFFF goes in first. Ranges that touch, such as those meeting at 0x70000000,
        // get nothing between them. Gap records carry the non-secure alias whatever their address.
        if (region.low > next) table[used++] = {next, region.low - 1, NS, K::Open2};
        table[used++] = region;
        next = region.high + 1;
    }
    // Skipped when the last range ends at 0xFFFFFFFF, since next is then 0x100000000.
    if (next <= kLastAddress) table[used++] = {next, kLastAddress, NS, K::Open2};
    return table;
}

static_assert(isOrdered(kBoardRegions) && isOrdered(kTarnReserved) && isOrdered(kHlx300Reserved));

constexpr auto kTarnRegions = withOpenGaps(kTarnReserved);
constexpr auto kHlx300Regions = withOpenGaps(kHlx300Reserved);

constexpr uint32_t kHlx300Platform = 4;

// A template because the board table is a plain array and the expanded ones are std::array of
// different sizes.
template <class Table>
FilterRegion firstHolding(const Table& table, uint64_t address) {
    for (const FilterRegion& region : table)
        if (address >= region.low && address <= region.high) return region;
    // Made up for the one address asked about, so a caller gets a record that holds its address
    // even when no table does.
    return {address, address, S, K::Reserved};
}

}  // namespace

// Types 0 and 4 have tables of their own; any other value, not just 1 to 3, gets the Tarn table.
FilterRegion findFilterRegion(uint32_t platformType, uint64_t address) {
    if (platformType == 0) return firstHolding(kBoardRegions, address);
    if (platformType == kHlx300Platform) return firstHolding(kHlx300Regions, address);
    return firstHolding(kTarnRegions, address);
}

}  // namespace loom::periph::secctrl
