#include "opal/core/opal_block_allocator.h"

#include <sys/mman.h>

#include <new>

namespace opal {
namespace r0main {

void* allocateBlock(size_t bytes) {
    if (bytes < kMappedBlockBytes) return ::operator new(bytes);
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void releaseBlock(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kMappedBlockBytes)
        ::operator delete(block);
    else
        ::munmap(block, bytes);
}

}  // namespace r0main
}  // namespace opal
