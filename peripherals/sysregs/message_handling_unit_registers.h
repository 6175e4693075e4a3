// The message handling unit as register rows: a 4-bit pending-message word
// per core, set and cleared through its own registers, present from platform
// type 2 (below it every register reads 0 and writes do nothing).
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace loom::periph::mhu {

// Processor n's registers lie at PROCESSOR_STRIDE * n + these.
enum : uint32_t { STAT = 0x0, SET = 0x4, CLR = 0x8 };
constexpr uint32_t PROCESSOR_STRIDE = 0x10;
constexpr uint32_t MESSAGE_BITS = 0xF;

// The revision is 1 on platform type 4 (never the board's).
inline constexpr IdentificationValues kMhuIdentification{0x856, 0, 0x00, 0, DesignerLayout::Jep106};

namespace rows {

constexpr FieldAccess RO = FieldAccess::ReadOnly;
constexpr FieldAccess WO = FieldAccess::WriteOnly;
constexpr FieldAccess RZ = FieldAccess::ReadsZero;

// clang-format off
#define ZRK_MHU_FIELDS(n)                                                                                        \
    inline constexpr RegisterField kStat##n##Fields[] = {                                                        \
        {31, 4, "", RZ, ""},                                                                                     \
        {3, 0, "MESSAGES", RO, "the messages pending for cpu" #n "; its line of the unit is raised while any is 1"}}; \
    inline constexpr RegisterField kSet##n##Fields[] = {                                                         \
        {31, 4, "", RZ, ""},                                                                                     \
        {3, 0, "SET", WO, "writing 1 sets that message bit for cpu" #n " (and raises its line)"}};               \
    inline constexpr RegisterField kClr##n##Fields[] = {                                                         \
        {31, 4, "", RZ, ""},                                                                                     \
        {3, 0, "CLR", WO, "writing 1 clears that message bit for cpu" #n " (its line falls with the last)"}};
ZRK_MHU_FIELDS(0)
ZRK_MHU_FIELDS(1)
#undef ZRK_MHU_FIELDS
// clang-format on

}  // namespace rows

inline constexpr RegisterRow kMhuRegisterRows[] = {
    {STAT, "CPU0INTR_STAT", "", fieldsOf(rows::kStat0Fields), 0, 0, ResetNote::Plain,
     "A reset clears it and lowers cpu0's line of the unit."},
    {SET, "CPU0INTR_SET", "", fieldsOf(rows::kSet0Fields)},
    {CLR, "CPU0INTR_CLR", "", fieldsOf(rows::kClr0Fields)},
    {PROCESSOR_STRIDE + STAT, "CPU1INTR_STAT", "", fieldsOf(rows::kStat1Fields), 0, 0, ResetNote::Plain,
     "A reset clears it and lowers cpu1's line of the unit."},
    {PROCESSOR_STRIDE + SET, "CPU1INTR_SET", "", fieldsOf(rows::kSet1Fields)},
    {PROCESSOR_STRIDE + CLR, "CPU1INTR_CLR", "", fieldsOf(rows::kClr1Fields)},
};

inline constexpr RegisterTable kMhuRegisterTable = tableOf(kMhuRegisterRows);

}  // namespace loom::periph::mhu
