// Large message words go back to the system as soon as they are freed, on
// the thread that made them or another, with no heap trim after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "opal/core/opal_block_allocator.h"
#include "opal/core/opal_wordjson_writer.h"

using namespace opal::r0main;

namespace {

constexpr size_t kMiB = size_t{1} << 20;
// The largest answer a debugger can ask for (a 16 MiB memory_read).
constexpr size_t kAnswerWords = 16 * kMiB / sizeof(uint64_t);

size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// As in the program, where its heap reserve does the same: a block just
// under the C library's largest mapping threshold, mapped and given back,
// raises the threshold above it, so that blocks of 16 MiB come from the heap.
void letTheHeapServeLargeBlocks() {
    void* volatile block = std::malloc(32 * kMiB - 8192);
    std::free(block);
}

// Three answers' words, each written in full by a writer and by a vector of
// block storage and freed before the next.
void makeAnswers() {
    for (uint64_t answer = 0; answer < 3; ++answer) {
        OpalWordJsonWriter writer;
        for (size_t word = 0; word < kAnswerWords; ++word) writer.append(answer);
        OpalWords read(kAnswerWords, answer);
        ASSERT_EQ(read.back(), writer[kAnswerWords - 1]);
    }
}

}  // namespace

TEST(OpalBlockAllocator, AnswersWordsGoBackWhenFreedOnAnyThread) {
    letTheHeapServeLargeBlocks();
    const std::function<void()> runs[] = {
        [] { makeAnswers(); },
        [] { std::thread(makeAnswers).join(); },
    };
    for (const auto& run : runs) {
        const size_t before = residentBytes();
        run();
        EXPECT_LT(residentBytes(), before + 8 * kMiB);
    }
}

TEST(OpalBlockAllocator, KeepsTheWordsOfSmallAndLargeBlocks) {
    for (const size_t words : {size_t{1}, kMappedBlockBytes / sizeof(uint64_t) - 1,
                               kMappedBlockBytes / sizeof(uint64_t), kAnswerWords + 3}) {
        OpalWords kept;
        for (size_t word = 0; word < words; ++word) kept.push_back(word * 7);
        ASSERT_EQ(kept.size(), words);
        EXPECT_EQ(kept.front(), 0u);
        EXPECT_EQ(kept.back(), (words - 1) * 7);
    }
}
