/*
 * Buffers bytes in a deque of mapped blocks, filled at the back by append() and drained at the
 * front by consume(). A reader loops over front() and frontSize(), then tells consume() how much
 * it used. size_ counts the bytes waiting and allocated_ the bytes mapped, which also sets the
 * size of the next block.
 */
#include "rvx/opal/rvx_opal_server_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "opal/core/opal_block_allocator.h"

namespace rvx {

namespace {

uint8_t* mapBlock(size_t size) {
    return static_cast<uint8_t*>(opal::r0main::allocateMappedBlock(size));
}

void unmapBlock(uint8_t* block, size_t size) {
    opal::r0main::releaseMappedBlock(block, size);
}

}  // namespace

OpalOutputQueue::~OpalOutputQueue() {
    clear();
}

bool OpalOutputQueue::append(const uint8_t* bytes, size_t size) {
    const size_t room = blocks_.empty() ? 0 : blocks_.back().size - blocks_.back().end;
    // Every block is mapped before a byte is copied, so that a failure
    // leaves the queue as it was.
    std::vector<Block> added;
    size_t allocated = allocated_;
    for (size_t needed = size > room ? size - room : 0; needed > 0;) {
        // From an empty queue the blocks come out as 64, 64, 128, 256 and 512 KiB, then 1 MiB
        // each, as allocated doubles with each block after the first.
        const size_t blockSize = std::clamp(allocated, kBlockBytes, kLargestBlockBytes);
        uint8_t* block = mapBlock(blockSize);
        if (!block) {
            for (const Block& mapped : added) unmapBlock(mapped.bytes, mapped.size);
            return false;
        }
        added.push_back({block, blockSize, 0, 0});
        allocated += blockSize;
        needed -= std::min(needed, blockSize);
    }
    // With room left, filling starts in the old last block; otherwise at the first added one. The
    // index is taken before the insert, while size() still counts only the old blocks.
    const size_t firstFilled = blocks_.size() - (room > 0 ? 1 : 0);
    blocks_.insert(blocks_.end(), added.begin(), added.end());
    allocated_ = allocated;
    size_ += size;
    for (size_t index = firstFilled; size > 0; ++index) {
        Block& block = blocks_[index];
        const size_t taken = std::min(size, block.size - block.end);
        std::memcpy(block.bytes + block.end, bytes, taken);
        block.end += taken;
        bytes += taken;
        size -= taken;
    }
    return true;
}

const uint8_t* OpalOutputQueue::front() const {
    return blocks_.empty() ? nullptr : blocks_.front().bytes + blocks_.front().begin;
}

size_t OpalOutputQueue::frontSize() const {
    return blocks_.empty() ? 0 : blocks_.front().end - blocks_.front().begin;
}

void OpalOutputQueue::consume(size_t count) {
    if (blocks_.empty()) return;
    Block& first = blocks_.front();
    first.begin += count;
    size_ -= count;
    // A block is drained once written up to its end, or up to what was
    // filled when it is the last one.
    if (first.begin == first.size || (first.begin == first.end && blocks_.size() == 1)) {
        // A last block that is only partly filled goes back too, so the queue holds no block
        // without waiting bytes and empty() agrees with size() being 0.
        unmapBlock(first.bytes, first.size);
        allocated_ -= first.size;
        blocks_.pop_front();
    }
}

void OpalOutputQueue::clear() {
    for (const Block& block : blocks_) unmapBlock(block.bytes, block.size);
    // Swapping with a fresh deque also releases the deque's own storage, which its clear() need
    // not do.
    std::deque<Block>().swap(blocks_);
    size_ = 0;
    allocated_ = 0;
}

}  // namespace rvx
