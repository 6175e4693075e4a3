/*
 * Carries register values between a component's accessors and 16-byte chunks, and passes string
 * registers whole or in numbered pieces. Numeric values go through a byte vector:
 * readRegisterStorage fills it, copyChunkFromStorage cuts a chunk out, copyChunkToStorage puts one
 * in, and writeRegisterStorage hands the whole vector back. A chunk write changes only its own
 * bits, so the other bits of the storage keep their values only when the vector was read from the
 * component beforehand. No state is kept between calls.
 */
#include "debug/qedi/qedi_register_bits.h"

#include <algorithm>
#include <cstring>

#include "debug/core/qedi_register_records.h"

namespace loom {

namespace {

// Being 64 bits wide, this constant makes kChunkBits * chunkIndex a 64-bit product, so a large
// chunk index cannot wrap round to a low bit position.
constexpr uint64_t kChunkBits = 8 * quorix::kRegisterValueChunkBytes;
constexpr std::size_t kStorageWordBytes = 8;

// The piece protocol's 16-byte buffer: up to 15 characters in a first
// answer or a read piece, 14 in a written piece, the number in the last byte.
constexpr std::size_t kPieceBufferBytes = 16;
constexpr std::size_t kPieceNumberByte = kPieceBufferBytes - 1;
constexpr std::size_t kReadPieceChars = kPieceBufferBytes - 1;
constexpr std::size_t kWritePieceChars = kPieceBufferBytes - 2;
constexpr unsigned kLastPiece = 255;

// Bit n of a buffer is bit n % 8 of byte n / 8, so bit 13 is bit 5 of byte 1. Going bit by bit
// lets the two positions have different alignments within a byte. Destination bits outside the
// range keep their values; both buffers must cover the whole range, and a count of 0 touches
// neither.
void copyBitsLsbFirst(const uint8_t* source, uint64_t sourceBit, uint8_t* destination,
                      uint64_t destinationBit, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t from = sourceBit + i;
        const uint64_t to = destinationBit + i;
        const uint8_t mask = static_cast<uint8_t>(1u << (to % 8));
        if ((source[from / 8] >> (from % 8)) & 1u) {
            destination[to / 8] |= mask;
        } else {
            destination[to / 8] &= static_cast<uint8_t>(~mask);
        }
    }
}

// Register bits of chunk `chunkIndex` that lie in the register and in a
// storage of `storageBytes`.
uint64_t chunkBitsInRegister(uint32_t lsbOffset, uint32_t bitsWide, uint32_t chunkIndex,
                             std::size_t storageBytes) {
    const uint64_t first = kChunkBits * chunkIndex;
    const uint64_t storageEnd = 8 * static_cast<uint64_t>(storageBytes);
    // The comparison guards the unsigned subtraction, which would wrap to a huge width if the
    // register began beyond the storage.
    const uint64_t end = std::min<uint64_t>(bitsWide, storageEnd > lsbOffset ? storageEnd - lsbOffset : 0);
    // With lsbOffset 8, bitsWide 200 and 32 bytes of storage, end is min(200, 248) = 200: chunk 0
    // has 128 bits, chunk 1 has 72 and chunk 2 has none.
    return first < end ? std::min(kChunkBits, end - first) : 0;
}

// The shifts put the least significant byte first whatever the host's byte order: a uint16_t of
// 0x1234 gives 0x34, 0x12. Only sizeof(T) bytes are written, so the caller must have cleared the
// rest of its buffer.
template <typename T>
AccessFuncResult readIntegerVariable(void*, void* valuePointer, uint8_t* outBytes, bool) {
    T value;
    std::memcpy(&value, valuePointer, sizeof value);
    for (std::size_t i = 0; i < sizeof value; ++i) {
        outBytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    return 0;
}

// The reverse of readIntegerVariable: bytes beyond sizeof(T) are ignored, and memcpy stores the
// result without asking for an aligned pointer.
template <typename T>
AccessFuncResult writeIntegerVariable(void*, void* valuePointer, const uint8_t* inBytes, bool) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<uint64_t>(inBytes[i]) << (8 * i);
    }
    const T narrowed = static_cast<T>(value);
    std::memcpy(valuePointer, &narrowed, sizeof narrowed);
    return 0;
}

AccessFuncResult readBitVariable(void*, void* valuePointer, uint8_t* outBytes, bool) {
    outBytes[0] = *static_cast<const uint8_t*>(valuePointer) != 0 ? 1 : 0;
    return 0;
}

// Only the lowest bit counts, so an input byte of 2 stores 0, whereas readBitVariable reports any
// nonzero byte as 1.
AccessFuncResult writeBitVariable(void*, void* valuePointer, const uint8_t* inBytes, bool) {
    *static_cast<uint8_t*>(valuePointer) = inBytes[0] & 1u;
    return 0;
}

// The length limit lets a piece fill all its characters without a terminator; a zero byte before
// that ends the text.
std::string pieceText(const uint8_t* buffer, std::size_t maxChars) {
    const char* text = reinterpret_cast<const char*>(buffer);
    return std::string(text, strnlen(text, maxChars));
}

}  // namespace

// 200 bits round up to 4 words, 32 bytes; 32 bits need one word, 8 bytes, which is raised to the
// 16 of a chunk.
std::size_t registerStorageBytes(uint64_t bitEnd) {
    const uint64_t words = (bitEnd + 63) / 64;
    return std::max<std::size_t>(quorix::kRegisterValueChunkBytes, words * kStorageWordBytes);
}

std::vector<uint8_t> readRegisterStorage(const QEDIRegisterTableEntry& entry, std::size_t storageBytes,
                                         bool doSideEffects) {
    // The zeros matter because an accessor may fill only part of the storage, as
    // readIntegerVariable does.
    std::vector<uint8_t> storage(storageBytes, 0);
    if (entry.read.isSet()) {
        entry.read(entry.registerNumber, storage.data(), doSideEffects);
    } else if (entry.readViaPointer.isSet()) {
        entry.readViaPointer(entry.valuePointer, storage.data(), doSideEffects);
    }
    return storage;
}

void writeRegisterStorage(const QEDIRegisterTableEntry& entry, const std::vector<uint8_t>& storage,
                          bool doSideEffects) {
    if (entry.write.isSet()) {
        entry.write(entry.registerNumber, storage.data(), doSideEffects);
    } else if (entry.writeViaPointer.isSet()) {
        entry.writeViaPointer(entry.valuePointer, storage.data(), doSideEffects);
    }
}

void copyChunkFromStorage(const std::vector<uint8_t>& storage, uint32_t lsbOffset, uint32_t bitsWide,
                          uint32_t chunkIndex, uint8_t* chunk) {
    // The copy below leaves bits past the register alone, so this clearing is what makes them 0: a
    // last chunk of 72 bits ends with 7 zero bytes.
    std::memset(chunk, 0, quorix::kRegisterValueChunkBytes);
    const uint64_t bits = chunkBitsInRegister(lsbOffset, bitsWide, chunkIndex, storage.size());
    copyBitsLsbFirst(storage.data(), lsbOffset + kChunkBits * chunkIndex, chunk, 0, bits);
}

void copyChunkToStorage(const uint8_t* chunk, uint32_t lsbOffset, uint32_t bitsWide, uint32_t chunkIndex,
                        std::vector<uint8_t>& storage) {
    // The clipped count protects neighbours in the same storage: a 4-bit field at lsbOffset 4
    // changes only the upper half of byte 0.
    const uint64_t bits = chunkBitsInRegister(lsbOffset, bitsWide, chunkIndex, storage.size());
    copyBitsLsbFirst(chunk, 0, storage.data(), lsbOffset + kChunkBits * chunkIndex, bits);
}

// The width must match exactly. For 24 bits, say, the accessor stays unset, and
// readRegisterStorage then returns zeros unless the entry has a `read` of its own.
QEDIReadViaPointer defaultPointerReader(uint32_t bitsWide) {
    switch (bitsWide) {
        case 1:
            return QEDIReadViaPointer(nullptr, &readBitVariable);
        case 8:
            return QEDIReadViaPointer(nullptr, &readIntegerVariable<uint8_t>);
        case 16:
            return QEDIReadViaPointer(nullptr, &readIntegerVariable<uint16_t>);
        case 32:
            return QEDIReadViaPointer(nullptr, &readIntegerVariable<uint32_t>);
        case 64:
            return QEDIReadViaPointer(nullptr, &readIntegerVariable<uint64_t>);
        default:
            return {};
    }
}

QEDIWriteViaPointer defaultPointerWriter(uint32_t bitsWide) {
    switch (bitsWide) {
        case 1:
            return QEDIWriteViaPointer(nullptr, &writeBitVariable);
        case 8:
            return QEDIWriteViaPointer(nullptr, &writeIntegerVariable<uint8_t>);
        case 16:
            return QEDIWriteViaPointer(nullptr, &writeIntegerVariable<uint16_t>);
        case 32:
            return QEDIWriteViaPointer(nullptr, &writeIntegerVariable<uint32_t>);
        case 64:
            return QEDIWriteViaPointer(nullptr, &writeIntegerVariable<uint64_t>);
        default:
            return {};
    }
}

// When false is returned, `text` is left as it was. The last resort casts the value pointer, so it
// must then point at a real std::string.
bool loadStringRegister(const QEDIRegisterTableEntry& entry, std::string& text, bool doSideEffects) {
    if (entry.readString.isSet()) {
        entry.readString(entry.registerNumber, text, doSideEffects);
    } else if (entry.readViaPointer.isSet()) {
        text = readStringInPieces(entry.readViaPointer, entry.valuePointer, doSideEffects);
    } else if (entry.valuePointer != nullptr) {
        text = *static_cast<const std::string*>(entry.valuePointer);
    } else {
        return false;
    }
    return true;
}

bool storeStringRegister(const QEDIRegisterTableEntry& entry, const std::string& text, bool doSideEffects) {
    if (entry.writeString.isSet()) {
        entry.writeString(entry.registerNumber, text, doSideEffects);
    } else if (entry.writeViaPointer.isSet()) {
        writeStringInPieces(entry.writeViaPointer, entry.valuePointer, text, doSideEffects);
    } else if (entry.valuePointer != nullptr) {
        *static_cast<std::string*>(entry.valuePointer) = text;
    } else {
        return false;
    }
    return true;
}

std::string readStringInPieces(const QEDIReadViaPointer& read, void* valuePointer, bool doSideEffects) {
    uint8_t buffer[kPieceBufferBytes] = {};
    read(valuePointer, buffer, doSideEffects);
    std::string text = pieceText(buffer, kReadPieceChars);
    // Fewer than 15 characters are the complete text; exactly 15 may be a cut one, so the text is
    // fetched again from piece 0.
    if (text.size() < kReadPieceChars) {
        return text;
    }
    text.clear();
    for (unsigned piece = 0; piece <= kLastPiece; ++piece) {
        std::memset(buffer, 0, sizeof buffer);
        buffer[kPieceNumberByte] = static_cast<uint8_t>(piece);
        read(valuePointer, buffer, doSideEffects);
        // An accessor that ignores the protocol and writes 15 characters and a terminator matches
        // piece 0, whose number is 0 too. At piece 1 its terminator replaces the number, so the
        // loop ends with those 15 characters taken once.
        if (buffer[kPieceNumberByte] != piece) {
            break;
        }
        buffer[kPieceNumberByte] = 0;
        const std::string part = pieceText(buffer, kReadPieceChars);
        text += part;
        // A full piece of 15 may have a successor. A text of 20 characters ends with a piece of 5;
        // one of 30 needs a third call, which adds nothing.
        if (part.size() <= kWritePieceChars) {
            break;
        }
    }
    return text;
}

void writeStringInPieces(const QEDIWriteViaPointer& write, void* valuePointer, const std::string& text,
                         bool doSideEffects) {
    uint8_t buffer[kPieceBufferBytes];
    if (text.size() <= kReadPieceChars) {
        std::memset(buffer, 0, sizeof buffer);
        std::memcpy(buffer, text.data(), text.size());
        write(valuePointer, buffer, doSideEffects);
        return;
    }
    // The size test ends the loop and keeps the offset given to copy() inside the text. 30
    // characters go out as 14, 14 and 2; 28 go out as two full pieces with no empty one after
    // them. 256 pieces carry 3584 characters, and anything beyond is not written.
    for (unsigned piece = 0; piece <= kLastPiece && piece * kWritePieceChars < text.size(); ++piece) {
        std::memset(buffer, 0, sizeof buffer);
        text.copy(reinterpret_cast<char*>(buffer), kWritePieceChars, piece * kWritePieceChars);
        buffer[kPieceNumberByte] = static_cast<uint8_t>(piece);
        write(valuePointer, buffer, doSideEffects);
    }
}

}  // namespace loom
