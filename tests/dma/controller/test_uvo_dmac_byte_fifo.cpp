// The channel FIFO on its own: capacity, all-or-nothing push and pop, order
// across the ring's end, and the debug print.
#include <gtest/gtest.h>

#include <sstream>

#include "dma/controller/uvo_dmac_byte_fifo.h"

namespace {

using ns_uvo_dmac::ByteFifo;

TEST(UvoDmacByteFifo, CapacityIsDepthTimesWidthInBytes) {
    std::ostringstream out;
    EXPECT_EQ(ByteFifo("f", 2, 32, out).capacity(), 8u);
    EXPECT_EQ(ByteFifo("f", 64, 128, out).capacity(), 1024u);
    EXPECT_EQ(ByteFifo("f", 1, 64, out).capacity(), 8u);
    // Only a configuration that initialisation rejects asks for more.
    EXPECT_EQ(ByteFifo("f", 1000, 128, out).capacity(), ByteFifo::kMaxCapacity);
}

TEST(UvoDmacByteFifo, PushAndPopMoveAllTheirBytesOrNone) {
    std::ostringstream out;
    ByteFifo fifo("f", 2, 32, out);
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t got[8] = {};
    EXPECT_TRUE(fifo.pop(got, 0));
    EXPECT_TRUE(fifo.push(eight, 8));
    EXPECT_FALSE(fifo.push(eight, 1));
    EXPECT_EQ(fifo.fillLevel(), 8u);
    EXPECT_TRUE(fifo.pop(got, 4));
    EXPECT_EQ((std::vector<uint8_t>(got, got + 4)), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Across the end of the ring the order stays.
    const uint8_t more[3] = {9, 10, 11};
    EXPECT_TRUE(fifo.push(more, 3));
    EXPECT_FALSE(fifo.pop(got, 8));
    EXPECT_EQ(fifo.fillLevel(), 7u);
    EXPECT_TRUE(fifo.pop(got, 7));
    EXPECT_EQ((std::vector<uint8_t>(got, got + 7)), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(fifo.freeSpace(), 8u);
    EXPECT_TRUE(out.str().empty());

    EXPECT_TRUE(fifo.push(eight, 5));
    fifo.clear();
    EXPECT_EQ(fifo.fillLevel(), 0u);
    EXPECT_FALSE(fifo.pop(got, 1));
}

TEST(UvoDmacByteFifo, DebugPrintsTheContentsBeforeEachChangeAndEachRefusal) {
    std::ostringstream out;
    ByteFifo fifo("dmac_channel_0.fifo", 1, 32, out);
    fifo.setDebug(true);
    const uint8_t bytes[2] = {0x81, 0x7F};
    fifo.push(bytes, 2);
    fifo.push(bytes, 4);
    uint8_t got[4];
    fifo.pop(got, 1);
    fifo.pop(got, 2);
    fifo.print();
    EXPECT_EQ(out.str(),
              "dmac_channel_0.fifo:\nFront | Back\n"
              "dmac_channel_0.fifo push ERROR: Fifo full !\n"
              "dmac_channel_0.fifo:\nFront | 1000000 | 0111111 | Back\n"
              "dmac_channel_0.fifo pop ERROR: Fifo empty !\n"
              "dmac_channel_0.fifo:\nFront | 0111111 | Back\n");
}

}  // namespace
