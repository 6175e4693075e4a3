// Loads the PT_LOAD segments of a 32-bit little-endian executable ELF file:
// each segment's file bytes at its physical address, the rest of its memory
// size zeroed, handed to a writer in pieces of at most 4 KiB. The file is
// checked before anything is written; no allocation is sized by a value
// from the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velk {

// Writes one piece; false when the write failed.
using ElfPieceWriter = std::function<bool(uint64_t address, const uint8_t* data, size_t length)>;

inline constexpr size_t kElfPieceBytes = 0x1000;

// An empty text when the image was loaded, else the reason it was not.
std::string loadElfImage(const std::string& path, const ElfPieceWriter& write);

}  // namespace velk
