// Loads the PT_LOAD segments of a 32-bit little-endian executable ELF image,
// from a file or from bytes in memory: each segment's file bytes at its
// physical address, the rest of its memory size zeroed, handed to a writer
// in pieces of at most 4 KiB. The image is checked before anything is
// written: its loadable segments must not overlap and together fit the
// 4 GiB address space, and there may be at most kElfMaxSegments of them. No
// allocation is sized by a value from the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velk {

// Writes one piece; false when the write failed.
using ElfPieceWriter = std::function<bool(uint64_t address, const uint8_t* data, size_t length)>;

// Asked between pieces: true ends the load (a stop was requested).
using ElfStopQuery = std::function<bool()>;

inline constexpr size_t kElfPieceBytes = 0x1000;
// More program headers than any executable image needs.
inline constexpr size_t kElfMaxSegments = 1024;

// Why an image was not loaded.
enum class ElfLoadError {
    none,
    opening,    // the file cannot be opened, or is no regular file
    format,     // not a 32-bit little-endian executable ELF image
    malformed,  // no program headers, too many, or segments that cannot be loaded
    reading,    // the file gave fewer bytes than it holds
    writing,    // a piece's write failed
    stopped,    // a stop was requested before the last piece was written
};

struct ElfLoadResult {
    ElfLoadError error = ElfLoadError::none;
    // Empty when the image was loaded.
    std::string reason;

    bool ok() const { return error == ElfLoadError::none; }
};

// The file is opened without blocking (a FIFO does not hold the caller) and
// must be a regular file. `stop` may be empty.
ElfLoadResult loadElfImage(const std::string& path, const ElfPieceWriter& write,
                           const ElfStopQuery& stop = {});
ElfLoadResult loadElfImage(const uint8_t* bytes, size_t size, const ElfPieceWriter& write,
                           const ElfStopQuery& stop = {});

}  // namespace velk
