// The ELF loader over arbitrary bytes, against a recording memory of 16 MiB
// at address 0 that refuses writes beyond its end, as a board's memory
// does: a load either fails with a reason or hands over pieces of at most
// 4 KiB inside the 32-bit address space. (A segment may ask for up to 4 GiB
// of memory; against a memory that ends, the load stops at its end.)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cores/elf_image_loader.h"
#include "tests/support/fuzz_input.h"

namespace {

constexpr uint64_t kMemoryEnd = 16 << 20;

struct Piece {
    uint64_t address;
    size_t length;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Piece> written;
    const velk::ElfLoadResult result =
        velk::loadElfImage(data, size, [&written](uint64_t address, const uint8_t*, size_t length) {
            zrk_fuzz::require(length > 0 && length <= velk::kElfPieceBytes);
            zrk_fuzz::require(address + length <= uint64_t{1} << 32);
            written.push_back({address, length});
            return address + length <= kMemoryEnd;
        });
    zrk_fuzz::require(result.ok() == result.reason.empty());
    zrk_fuzz::require(result.ok() || result.error != velk::ElfLoadError::opening);
    // A failed write is the last one made.
    if (result.error == velk::ElfLoadError::writing)
        zrk_fuzz::require(written.back().address + written.back().length > kMemoryEnd);
    return 0;
}
