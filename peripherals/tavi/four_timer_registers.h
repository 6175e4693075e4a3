// The four-timer block's window as rows: the window's route
// (four_timer_window.h) applied to the dual timers' own rows
// (peripherals/timer/dual_timer_registers.h), each named "DT<k> <register>",
// and the window's tail, which is dual timer 0's again.
// The block has no registers of its own and lists none in its debug view:
// each dual timer's debug view lists its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "framework/composite/register_rows.h"
#include "peripherals/tavi/four_timer_window.h"
#include "peripherals/timer/dual_timer_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// From here on the window reaches dual timer 0 again.
inline constexpr uint32_t kFourTimerTail = static_cast<uint32_t>(
    loom::periph::FOUR_TIMER_WINDOW[std::size(loom::periph::FOUR_TIMER_WINDOW) - 1].first);

// What a row of dual timer k's timer t (0 or 1) drives: irq_out[2k + t].
inline constexpr const char* kFourTimerLines[loom::periph::FOUR_TIMER_COUNT][2] = {
    {"tavi_dualtimer0, timer 1: line irq_out0", "tavi_dualtimer0, timer 2: line irq_out1"},
    {"tavi_dualtimer1, timer 1: line irq_out2", "tavi_dualtimer1, timer 2: line irq_out3"},
    {"tavi_dualtimer2, timer 1: line irq_out4", "tavi_dualtimer2, timer 2: line irq_out5"},
    {"tavi_dualtimer3, timer 1: line irq_out6",
     "tavi_dualtimer3, timer 2: line irq_out7. Its Timer2IntClr at 0x0EC is the only way to lower that line; "
     "its Timer2RIS, Timer2MIS and Timer2BGLoad cannot be reached (0x0F0 and up are dual timer 0's)"},
};

inline constexpr loom::RegisterField kFourTimerTailFields[] = {
    {31, 0, "", loom::FieldAccess::ReadsZero, ""},
};

// After the dual timers' rows.
inline constexpr loom::RegisterRow kFourTimerTailRows[] = {
    {kFourTimerTail, "(dual timer 0)", "", loom::fieldsOf(kFourTimerTailFields), 0, 0, loom::ResetNote::Plain,
     "0x0F0 to 0xFFF reach dual timer 0 (tavi_dualtimer0) at the same offsets, not dual timer 3: 0x0F0, "
     "0x0F4 and 0x0F8 are offsets dual timer 0 leaves unassigned (they read 0, writes are ignored), and "
     "0xFD0 to 0xFFC are dual timer 0's identification. Lines: irq_out[n] is dual timer n/2's timer n%2 + 1"},
};

namespace four_timer_rows {

// The dual timer's row that window offset reaches below the tail, or null.
constexpr const loom::RegisterRow* reached(uint32_t offset) {
    return kDualTimerRegisterTable.find(static_cast<uint32_t>(loom::periph::fourTimerRoute(offset)->offset));
}

constexpr size_t countReached() {
    size_t count = 0;
    for (uint32_t offset = 0; offset < kFourTimerTail; offset += 4) count += reached(offset) != nullptr;
    return count;
}

inline constexpr size_t kReached = countReached();

struct Name {
    char text[24];
};

// "DT<k> " and the dual timer's own name.
constexpr Name nameOf(uint32_t k, const char* name) {
    Name result{{'D', 'T', static_cast<char>('0' + k), ' '}};
    for (size_t i = 4; *name != '\0' && i + 1 < sizeof(result.text); ++i) result.text[i] = *name++;
    return result;
}

constexpr std::array<Name, kReached> names() {
    std::array<Name, kReached> result{};
    size_t next = 0;
    for (uint32_t offset = 0; offset < kFourTimerTail; offset += 4)
        if (const loom::RegisterRow* row = reached(offset))
            result[next++] = nameOf(loom::periph::fourTimerRoute(offset)->timer, row->name);
    return result;
}

inline constexpr std::array<Name, kReached> kNames = names();

inline constexpr size_t kRows = kReached + std::size(kFourTimerTailRows);

constexpr std::array<loom::RegisterRow, kRows> rows() {
    std::array<loom::RegisterRow, kRows> result{};
    size_t next = 0;
    for (uint32_t offset = 0; offset < kFourTimerTail; offset += 4) {
        const loom::RegisterRow* row = reached(offset);
        if (row == nullptr) continue;
        loom::RegisterRow shown = *row;
        shown.offset = offset;
        shown.name = kNames[next].text;
        shown.remark =
            kFourTimerLines[loom::periph::fourTimerRoute(offset)->timer][row->offset / kDualTimerStride];
        result[next++] = shown;
    }
    for (const loom::RegisterRow& row : kFourTimerTailRows) result[next++] = row;
    for (loom::RegisterRow& row : result) row.inDebugView = false;
    return result;
}

}  // namespace four_timer_rows

inline constexpr std::array<loom::RegisterRow, four_timer_rows::kRows> kFourTimerRegisterRows =
    four_timer_rows::rows();

inline constexpr loom::RegisterTable kFourTimerRegisterTable = {kFourTimerRegisterRows.data(),
                                                                kFourTimerRegisterRows.size()};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
