/*
 * Three register writes store the new word first and then call the owning unit, if one is set, so
 * it acts on the updated value.
 */
#include "peripherals/power/ppu_v0_registers.h"

#include "peripherals/power/ppu_v0.h"

namespace PPUv0NS {

void PPU_PWPR_Reg::write(uint32_t value) {
    Base::write(value);
    if (owner != nullptr) owner->policyWritten();
}

void PPU_ISR_Reg::write(uint32_t value) {
    // Within the field mask, 0b0110 written with 0b0010 leaves 0b0100.
    this->value = (this->value & ~value) & kFieldMask;
    if (owner != nullptr) owner->interruptStatusWritten();
}

void PPU_IESR_Reg::write(uint32_t value) {
    Base::write(value);
    if (owner != nullptr) owner->edgeSelectionWritten();
}

}  // namespace PPUv0NS
