// Large message words are kept for the next message of about their size and
// go back to the system once no message took them for a while, on the thread
// that made them or another, with no heap trim after; those a connection
// keeps stay until it goes, within what it admits.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "opal/core/opal_block_allocator.h"
#include "opal/core/opal_wordjson_writer.h"
#include "tests/support/under_asan.h"
#include "tests/support/process_clock.h"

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

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// As in the program, where its heap reserve does the same: a block just
// under the C library's largest mapping threshold, mapped and given back,
// raises the threshold above it, so that blocks of 16 MiB come from the heap.
void letTheHeapServeLargeBlocks() {
    void* volatile block = std::malloc(32 * kMiB - 8192);
    std::free(block);
}

// An answer's words, written in full by a writer and by a vector of block
// storage, and freed.
void makeAnswer(size_t words, uint64_t answer) {
    OpalWordJsonWriter writer;
    for (size_t word = 0; word < words; ++word) writer.append(answer);
    OpalWords read(words, answer);
    ASSERT_EQ(read.back(), writer[words - 1]);
}

// Three 16 MiB answers, each freed before the next.
void makeAnswers() {
    for (uint64_t answer = 0; answer < 3; ++answer) makeAnswer(kAnswerWords, answer);
}

// Waits, at most long after the idle time (of the process's time), for
// `done`.
void awaitIdle(const std::function<bool()>& done) {
    zrk_test::waitWithin(done, std::chrono::duration_cast<std::chrono::milliseconds>(10 * kSpareBlockIdle),
                         std::chrono::duration_cast<std::chrono::microseconds>(kSpareBlockIdle / 10));
}

// Waits for the spare blocks to go.
size_t spareBytesOnceIdle() {
    awaitIdle([] { return spareBlockBytes() == 0; });
    return spareBlockBytes();
}

// A connection that admits spares up to a bound, counting them.
class CountingOwner final : public SpareOwner {
public:
    explicit CountingOwner(size_t bound) : bound_(bound) {}
    ~CountingOwner() { giveBackSpares(); }
    size_t counted() const { return counted_; }

private:
    bool admitSpare(size_t bytes) noexcept override {
        if (counted_ + bytes > bound_) return false;
        counted_ += bytes;
        return true;
    }
    void releaseSpare(size_t bytes) noexcept override { counted_ -= bytes; }

    const size_t bound_;
    size_t counted_ = 0;
};

}  // namespace

TEST(OpalBlockAllocator, AConnectionsSparesStayPastTheIdleTimeUntilItGoes) {
    CountingOwner owner(3 * kMiB);
    void* const first = allocateBlock(kMiB);
    void* const second = allocateBlock(kMiB);
    void* const larger = allocateBlock(2 * kMiB);
    {
        const SpareOwnerScope scope(&owner);
        releaseBlock(first, kMiB);
        releaseBlock(second, kMiB);
        releaseBlock(larger, 2 * kMiB);  // past what it admits: nobody's
    }
    EXPECT_EQ(owner.counted(), 2 * kMiB);
    awaitIdle([&] { return spareBlockBytes() == owner.spareBytes(); });
    EXPECT_EQ(spareBlockBytes(), 2 * kMiB);
    EXPECT_EQ(owner.spareBytes(), 2 * kMiB);
    // Taken, a spare is no longer counted; freed outside any scope, it is nobody's.
    void* const taken = allocateBlock(kMiB);
    EXPECT_EQ(taken, second);
    EXPECT_EQ(owner.counted(), kMiB);
    releaseBlock(taken, kMiB);
    EXPECT_EQ(owner.spareBytes(), kMiB);
    owner.giveBackSpares();
    EXPECT_EQ(owner.spareBytes(), 0u);
    EXPECT_EQ(owner.counted(), 0u);
    EXPECT_EQ(spareBytesOnceIdle(), 0u);
}

TEST(OpalBlockAllocator, AnswersWordsGoBackOnceIdleWhereverFreed) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's shadow memory is resident and faults in beside the blocks";
#endif
    letTheHeapServeLargeBlocks();
    const size_t before = residentBytes();
    makeAnswers();
    // Three answers in a row took the same blocks again, also on another
    // thread: one answer's memory stays, the writer's smaller steps included.
    std::thread(makeAnswers).join();
    EXPECT_LT(residentBytes(), before + 64 * kMiB);
    EXPECT_EQ(spareBytesOnceIdle(), 0u);
    EXPECT_LT(residentBytes(), before + 8 * kMiB);
}

TEST(OpalBlockAllocator, MessagesOfAboutOneSizeTakeTheSameMemoryAgain) {
#if defined(ZRK_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizer's shadow memory is resident and faults in beside the blocks";
#endif
    // Sizes within a few words of each other, as answers of one read with
    // headers of other lengths.
    const size_t words[] = {kMiB / 8, kMiB / 8 + 5, kMiB / 8 - 3, kMiB / 8 + 20};
    for (size_t count : words) makeAnswer(count, 0);
    const long before = pageFaults();
    for (int round = 0; round < 10; ++round)
        for (size_t count : words) makeAnswer(count, static_cast<uint64_t>(round));
    // 80 MiB written: mapped afresh each time, 20480 pages would fault in.
    EXPECT_LT(pageFaults() - before, 200);
}

TEST(OpalBlockAllocator, SpareBlocksStayWithinTheirBound) {
    std::vector<void*> blocks;
    const size_t bytes = 24 * kMiB;
    for (size_t kept = 0; kept < 2 * kMaxSpareBytes; kept += bytes) blocks.push_back(allocateBlock(bytes));
    for (void* block : blocks) releaseBlock(block, bytes);
    EXPECT_LE(spareBlockBytes(), kMaxSpareBytes);
    EXPECT_GT(spareBlockBytes(), kMaxSpareBytes - 2 * bytes);
    // The blocks freed last are those kept: the next message takes them.
    EXPECT_EQ(allocateBlock(bytes), blocks.back());
    releaseBlock(blocks.back(), bytes);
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
