// A streaming bridge's registers, declared once for the bridge (its offsets
// and control bits) and for the component reference. Only aligned 4-byte
// accesses act (others read 0 and write nothing), and only while the
// bridge's script runs; the script's functions named below may replace
// what a register holds.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace vsi_registers {

// Byte offsets within the window, in four groups. The bridge answers 0 for reads in the gaps
// between them and ignores writes there.
enum Offset : uint32_t {
    IRQ_ENABLE = 0x000,
    IRQ_SET = 0x004,
    IRQ_CLEAR = 0x008,
    IRQ_STATUS = 0x00C,
    TIMER_CONTROL = 0x100,
    TIMER_INTERVAL = 0x104,
    TIMER_EVENTS = 0x108,
    DMA_CONTROL = 0x200,
    DMA_ADDRESS = 0x204,
    DMA_SIZE = 0x208,
    DMA_COUNT = 0x20C,
    DMA_INDEX = 0x210,
    USER_FIRST = 0x300,
    // Exclusive end: (0x400 - 0x300) / 4 gives the 64 user registers, which must match the size of
    // the bridge's user array.
    USER_END = 0x400,
};

// TIMER_CONTROL bits.
constexpr uint32_t kTimerRun = 1u << 0;
// Looked at when an event ends, so setting or clearing it while the timer runs decides whether
// that event restarts it.
constexpr uint32_t kTimerPeriodic = 1u << 1;
constexpr uint32_t kTimerInterrupt = 1u << 2;
// Not enough alone: an event moves a block only if kDmaEnable is set as well.
constexpr uint32_t kTimerDma = 1u << 3;
// DMA_CONTROL bits.
constexpr uint32_t kDmaEnable = 1u << 0;
// Gives the direction: set, guest memory to script; clear, script to guest memory. It is read at
// each block, so it can change while DMA is enabled.
constexpr uint32_t kDmaToScript = 1u << 1;

using loom::FieldAccess;
// Short names for the tables below. They only describe the access; the bridge's readRegister and
// writeRegister carry it out, so both have to change together.
constexpr FieldAccess RW = FieldAccess::ReadWrite, RO = FieldAccess::ReadOnly, WO = FieldAccess::WriteOnly;

inline constexpr loom::RegisterField kIrqEnable[] = {
    {31, 0, "", RW,
     "the interrupt bits that drive intr: intr is high while IRQ_ENABLE AND IRQ_STATUS is not 0"}};
// IRQ_SET and IRQ_CLEAR are two ways to write the one status word, so a guest can change single
// bits without reading the status first.
inline constexpr loom::RegisterField kIrqSet[] = {
    {31, 0, "", WO, "1 sets the status bit (then wrIRQ(status) may change the status); reads 0"}};
inline constexpr loom::RegisterField kIrqClear[] = {
    {31, 0, "", WO, "1 clears the status bit (then wrIRQ(status) may change the status); reads 0"}};
// Reading is not passive: the script is asked for the status, and intr may change as a result.
inline constexpr loom::RegisterField kIrqStatus[] = {
    {31, 0, "", RO, "the interrupt status, as rdIRQ() gives it at each read; bit 0 is set by timer events"}};
// The bit positions repeat the kTimer constants above and must move with them.
inline constexpr loom::RegisterField kTimerControl[] = {
    {0, 0, "RUN", RW,
     "1 starts the timer (TIMER_EVENTS to 0), 0 stops it; a one-shot timer clears it at its event"},
    {1, 1, "PERIODIC", RW, "1: the timer restarts after each event"},
    {2, 2, "INTERRUPT", RW, "1: each event sets IRQ_STATUS bit 0"},
    {3, 3, "DMA", RW, "1: each event moves one DMA block while DMA_CONTROL ENABLE is set"},
    {31, 4, "", RW, "kept; every write calls wrTimer(0, value), each event timerEvent()"},
};
// The 1 MHz rate is that of the default "vsi_freq". With 10 there, an interval of 1000 lasts 100
// microseconds instead of 1000.
inline constexpr loom::RegisterField kTimerInterval[] = {
    {31, 0, "", RW,
     "cycles of the bridge's 1 MHz clock (microseconds) from the start to an event; wrTimer(1, value) "
     "may replace it"}};
// Zeroed when RUN goes from 0 to 1, not when the timer stops, so the count can still be read after
// a stop.
inline constexpr loom::RegisterField kTimerEvents[] = {
    {31, 0, "", RO, "the events since the timer was last started"}};
// The bit positions repeat kDmaEnable and kDmaToScript.
inline constexpr loom::RegisterField kDmaControl[] = {
    {0, 0, "ENABLE", RW,
     "1: timer events move blocks; setting it restarts at block 0, and while it is set DMA_ADDRESS, "
     "DMA_SIZE and DMA_COUNT ignore writes"},
    {1, 1, "TO_SCRIPT", RW,
     "1: a block is read from guest memory and given to wrDataDMA(data, size), data a bytearray of size "
     "bytes; 0: rdDataDMA(size) returns the block's bytes, which are written to guest memory"},
    {31, 2, "", RW, "kept; every write calls wrDMA(0, value)"},
};
inline constexpr loom::RegisterField kDmaAddress[] = {
    {31, 0, "", RW, "the guest address of block 0; block n is at DMA_ADDRESS + n x DMA_SIZE"}};
// The limit is VSI_Bridge::kMaxDmaBlock, 1,048,576 bytes; a block of exactly that size still
// moves.
inline constexpr loom::RegisterField kDmaSize[] = {
    {31, 0, "", RW, "the bytes of a block, moved as whole words; above 1 MiB no data moves (one warning)"}};
inline constexpr loom::RegisterField kDmaCount[] = {
    {31, 0, "", RW, "the blocks before the index wraps to 0 (0: the index stays at 0)"}};
// Goes back to 0 when DMA is enabled, and keeps its value while DMA is disabled.
inline constexpr loom::RegisterField kDmaIndex[] = {{31, 0, "", RO, "the block the next event moves"}};
// One entry for all 64 registers, as they differ only in the number passed to the script.
inline constexpr loom::RegisterField kUser[] = {
    {31, 0, "", RW,
     "64 registers at 0x300 to 0x3FC, register n at 0x300 + 4 n, for the script: a write stores the value "
     "and calls wrRegs(n, value), a read calls rdRegs(n), which may replace the value"}};

constexpr loom::RegisterRow row(uint32_t offset, const char* name, loom::RegisterFieldList fields) {
    return {offset, name, "", fields, 0, 0, loom::ResetNote::Plain};
}

// Rows stand in offset order, with one row for the whole user range under the offset of register
// 0.
inline constexpr loom::RegisterRow kRows[] = {
    row(IRQ_ENABLE, "IRQ_ENABLE", loom::fieldsOf(kIrqEnable)),
    row(IRQ_SET, "IRQ_SET", loom::fieldsOf(kIrqSet)),
    row(IRQ_CLEAR, "IRQ_CLEAR", loom::fieldsOf(kIrqClear)),
    row(IRQ_STATUS, "IRQ_STATUS", loom::fieldsOf(kIrqStatus)),
    row(TIMER_CONTROL, "TIMER_CONTROL", loom::fieldsOf(kTimerControl)),
    row(TIMER_INTERVAL, "TIMER_INTERVAL", loom::fieldsOf(kTimerInterval)),
    row(TIMER_EVENTS, "TIMER_EVENTS", loom::fieldsOf(kTimerEvents)),
    row(DMA_CONTROL, "DMA_CONTROL", loom::fieldsOf(kDmaControl)),
    row(DMA_ADDRESS, "DMA_ADDRESS", loom::fieldsOf(kDmaAddress)),
    row(DMA_SIZE, "DMA_SIZE", loom::fieldsOf(kDmaSize)),
    row(DMA_COUNT, "DMA_COUNT", loom::fieldsOf(kDmaCount)),
    row(DMA_INDEX, "DMA_INDEX", loom::fieldsOf(kDmaIndex)),
    row(USER_FIRST, "USER0 to USER63", loom::fieldsOf(kUser)),
};
inline constexpr loom::RegisterTable kTable = loom::tableOf(kRows);

}  // namespace vsi_registers
