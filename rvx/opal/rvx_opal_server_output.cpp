#include "rvx/opal/rvx_opal_server_output.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace rvx {

namespace {

uint8_t* mapBlock() {
    void* block = ::mmap(nullptr, OpalOutputQueue::kBlockBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<uint8_t*>(block);
}

void unmapBlock(uint8_t* block) {
    ::munmap(block, OpalOutputQueue::kBlockBytes);
}

}  // namespace

OpalOutputQueue::~OpalOutputQueue() {
    clear();
}

bool OpalOutputQueue::append(const uint8_t* bytes, size_t size) {
    const size_t room = blocks_.empty() ? 0 : kBlockBytes - blocks_.back().end;
    const size_t blocksNeeded = size > room ? (size - room + kBlockBytes - 1) / kBlockBytes : 0;
    // Every block is mapped before a byte is copied, so that a failure
    // leaves the queue as it was.
    std::deque<Block> added;
    for (size_t n = 0; n < blocksNeeded; ++n) {
        uint8_t* block = mapBlock();
        if (!block) {
            for (const Block& mapped : added) unmapBlock(mapped.bytes);
            return false;
        }
        added.push_back({block, 0, 0});
    }
    for (Block& block : added) blocks_.push_back(block);
    size_ += size;
    for (auto block = blocks_.end() - static_cast<std::ptrdiff_t>(blocksNeeded + (room > 0 ? 1 : 0));
         size > 0; ++block) {
        const size_t taken = std::min(size, kBlockBytes - block->end);
        std::memcpy(block->bytes + block->end, bytes, taken);
        block->end += taken;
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
    if (first.begin == kBlockBytes || (first.begin == first.end && blocks_.size() == 1)) {
        unmapBlock(first.bytes);
        blocks_.pop_front();
    }
}

void OpalOutputQueue::clear() {
    for (const Block& block : blocks_) unmapBlock(block.bytes);
    std::deque<Block>().swap(blocks_);
    size_ = 0;
}

}  // namespace rvx
