// Key codes by SDL scan code.
#pragma once

#include <array>
#include <cstdint>

constexpr int kKeyTableSize = 512;

// Every scan code below kKeyTableSize mapped to its VisKeyCode, 0 for keys without one.
std::array<int32_t, kKeyTableSize> buildKeyTable();
