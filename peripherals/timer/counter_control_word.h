// The control word of a counter module, as the dual timer's control
// registers show it: bits 0 one-shot, 1 32-bit wrap, 3:2 prescale code,
// 5 interrupt enable, 6 periodic, 7 enable; every other bit reads 0.
#pragma once

#include <cstdint>

#include "framework/bitfield/bit_field.h"

namespace loom::periph {

struct CounterControlWord : BitField<CounterControlWord, uint32_t> {
    constexpr CounterControlWord() = default;
    constexpr explicit CounterControlWord(uint32_t word) { value = word; }

    constexpr bool oneShot() const { return field<0, 1>(); }
    constexpr bool size32() const { return field<1, 1>(); }
    constexpr uint32_t prescale() const { return field<2, 2>(); }
    constexpr bool interruptEnable() const { return field<5, 1>(); }
    constexpr bool periodic() const { return field<6, 1>(); }
    constexpr bool enable() const { return field<7, 1>(); }

    constexpr void setOneShot(bool on) { setField<0, 1>(on); }
    constexpr void setSize32(bool on) { setField<1, 1>(on); }
    constexpr void setPrescale(uint32_t code) { setField<2, 2>(code); }
    constexpr void setInterruptEnable(bool on) { setField<5, 1>(on); }
    constexpr void setPeriodic(bool on) { setField<6, 1>(on); }
    constexpr void setEnable(bool on) { setField<7, 1>(on); }
};

// Input cycles per count are 2^shift: codes 0, 1, 2 and 3 divide by 1, 16,
// 256 and 256.
constexpr uint32_t prescaleShift(uint32_t code) {
    constexpr uint32_t kShift[] = {0, 4, 8, 8};
    return kShift[code & 3];
}

}  // namespace loom::periph
