/*
 * Resets the stored registers and tracks interrupt lines as two bit sets, levels and pending.
 * Asserting a line sets both, while releasing it clears the level only, so a pending bit lasts
 * until a reset or a pending write replaces it.
 */
#include "cores/tessel_register_file.h"

namespace velk {

void TesselRegisterFile::reset() {
    for (uint32_t i = 0; i < kStackPointer; ++i) r[i] = 0;
    r[kLinkRegister] = 0xFFFFFFFFu;
    xpsr = 0;
}

void TesselInterrupts::setLine(uint32_t line, bool asserted) {
    if (line >= numIrq_) return;
    levels_.set(line, asserted);
    if (asserted) pending_.set(line);
}

void TesselInterrupts::setNmi(bool asserted) {
    nmiLevel_ = asserted;
    if (asserted) nmiPending_ = true;
}

void TesselInterrupts::reset() {
    pending_ = levels_;
    nmiPending_ = nmiLevel_;
}

uint32_t TesselInterrupts::wordOf(const Lines& lines, uint32_t word) {
    uint32_t bits = 0;
    // The second bound keeps test() inside the bitset, which would throw past its end; bits beyond
    // the last line read 0.
    for (uint32_t j = 0; j < 32 && 32 * word + j < kTesselIrqLines; ++j)
        if (lines.test(32 * word + j)) bits |= 1u << j;
    return bits;
}

void TesselInterrupts::setPendingWord(uint32_t word, uint32_t bits) {
    for (uint32_t j = 0; j < 32; ++j) {
        const uint32_t line = 32 * word + j;
        if (line < numIrq_) pending_.set(line, (bits >> j & 1u) != 0);
    }
}

}  // namespace velk
