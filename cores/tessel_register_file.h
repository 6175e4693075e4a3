// What the core keeps of its architectural state: the sixteen core registers
// and xPSR (plain storage; nothing executes), and the interrupt lines with
// their levels and pending bits as a debugger sees them.
#pragma once

#include "cores/tessel_core_parameters.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace velk {

struct TesselRegisterFile {
    static constexpr uint32_t kStackPointer = 13;
    static constexpr uint32_t kLinkRegister = 14;
    static constexpr uint32_t kProgramCounter = 15;

    std::array<uint32_t, 16> r{};
    uint32_t xpsr = 0;

    // Any reset: R0 to R12 and xPSR cleared, R14 0xFFFFFFFF; SP and PC keep
    // their values until the vector fetch sets them.
    void reset();
};

class TesselInterrupts {
public:
    // Lines at or above `numIrq` are ignored.
    explicit TesselInterrupts(uint32_t numIrq) : numIrq_(numIrq) {}

    // An asserted line is marked pending; a released one stays pending.
    void setLine(uint32_t line, bool asserted);
    void setNmi(bool asserted);
    // A reset: each pending bit becomes its line's level.
    void reset();

    uint32_t numIrq() const { return numIrq_; }
    // The 32-bit words of the lines: bit j of word k stands for line 32k + j.
    uint32_t wordCount() const { return (numIrq_ + 31) / 32; }
    uint32_t levelWord(uint32_t word) const { return wordOf(levels_, word); }
    uint32_t pendingWord(uint32_t word) const { return wordOf(pending_, word); }
    // Stores the pending bits of the word's lines (lines at or above NUMIRQ stay clear).
    void setPendingWord(uint32_t word, uint32_t bits);
    // Bit 0 the level, bit 1 pending.
    uint32_t nmiWord() const { return (nmiLevel_ ? 1u : 0u) | (nmiPending_ ? 2u : 0u); }
    void setNmiPending(bool pending) { nmiPending_ = pending; }

private:
    using Lines = std::bitset<kTesselIrqLines>;
    static uint32_t wordOf(const Lines& lines, uint32_t word);

    uint32_t numIrq_;
    Lines levels_;
    Lines pending_;
    bool nmiLevel_ = false;
    bool nmiPending_ = false;
};

}  // namespace velk
