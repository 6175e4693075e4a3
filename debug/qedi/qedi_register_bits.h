// How a debug interface moves one register's value between the component and
// a debugger's 16-byte value chunks: the register's storage (bytes, least
// significant first) and the bits of one chunk in it, the default accessors
// of plain integer variables, and the text of string registers, including
// the 16-byte piece protocol of pointer accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debug/core/qedi_tables.h"

namespace loom {

// Bytes of storage for a register whose bits end at `bitEnd` (lsbOffset +
// bitsWide, or the width of its whole compound register): whole 64-bit
// words, at least one 16-byte chunk.
std::size_t registerStorageBytes(uint64_t bitEnd);

// The storage as the component gives it: through `read` when set, else
// through `readViaPointer`; all zero with neither.
std::vector<uint8_t> readRegisterStorage(const QEDIRegisterTableEntry& entry, std::size_t storageBytes,
                                         bool doSideEffects);
// Hands `storage` back through `write` when set, else through
// `writeViaPointer`; with neither nothing is written.
void writeRegisterStorage(const QEDIRegisterTableEntry& entry, const std::vector<uint8_t>& storage,
                          bool doSideEffects);

// Chunk `chunkIndex` of a register of `bitsWide` bits at `lsbOffset` in its
// storage: register bits 128 × chunkIndex onwards, at most 128. Bits beyond
// the register read as 0 and are never written.
void copyChunkFromStorage(const std::vector<uint8_t>& storage, uint32_t lsbOffset, uint32_t bitsWide,
                          uint32_t chunkIndex, uint8_t* chunk);
void copyChunkToStorage(const uint8_t* chunk, uint32_t lsbOffset, uint32_t bitsWide, uint32_t chunkIndex,
                        std::vector<uint8_t>& storage);

// The accessors of a variable of 1, 8, 16, 32 or 64 bits (a 1-bit variable
// is one byte holding 0 or 1); unset for any other width.
QEDIReadViaPointer defaultPointerReader(uint32_t bitsWide);
QEDIWriteViaPointer defaultPointerWriter(uint32_t bitsWide);

// A string register's text: through readString (writeString) when set, else
// through the pointer accessor in pieces, else the std::string that the value
// pointer points at. False when the register has none of them.
bool loadStringRegister(const QEDIRegisterTableEntry& entry, std::string& text, bool doSideEffects);
bool storeStringRegister(const QEDIRegisterTableEntry& entry, const std::string& text, bool doSideEffects);

// The piece protocol through a 16-byte buffer. Reading: a first call gives
// the text or its first 15 characters; 15 of them mean the text comes again
// in numbered pieces (byte 15 holds the number, which an accessor that knows
// the protocol leaves in place), up to a piece of 14 characters or fewer or
// piece 255. Writing: up to 15 characters in one call, NUL-terminated; a
// longer text in pieces of 14 characters, byte 14 zero and byte 15 the piece
// number, at most 256 pieces.
std::string readStringInPieces(const QEDIReadViaPointer& read, void* valuePointer, bool doSideEffects);
void writeStringInPieces(const QEDIWriteViaPointer& write, void* valuePointer, const std::string& text,
                         bool doSideEffects);

}  // namespace loom
