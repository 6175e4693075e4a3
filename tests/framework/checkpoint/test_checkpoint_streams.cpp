/*
 * Checks the transfer helpers of BaseCheckpoint against MemoryStreams, an in-memory provider that
 * each test bends to its needs: pieceBytes makes a transfer arrive in parts, and override replaces
 * the answer to reads and writes. The tests then look at the returned bool, the bytes that ended
 * up on the other side and the call counters. The counters run on over a provider's life, so each
 * test builds its own.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "checkpoint_test_support.h"

namespace {

using checkpoint_test::MemoryStreams;
using cp::BaseCheckpoint;

// Counts up byte by byte and wraps after 256 values, so neighbours differ and a piece of 100 or
// 300 bytes copied to the wrong place shows up, which a constant fill would hide.
std::string bytesOf(std::size_t n) {
    std::string bytes(n, '\0');
    std::iota(bytes.begin(), bytes.end(), '\0');
    return bytes;
}

TEST(StreamHelpers, MoveExactCountsInPieces) {
    MemoryStreams streams;
    streams.pieceBytes = 100;
    const std::string data = bytesOf(1050);
    const int32_t out = streams.open("data", cp::CheckpointStreamInterface::WRITE);
    ASSERT_TRUE(BaseCheckpoint::writeStreamFully(&streams, out, data.data(), 1050));
    // 1050 bytes in pieces of 100 take ten full writes and one of 50.
    EXPECT_EQ(streams.writeCalls, 11);
    EXPECT_EQ(streams.streams["data"], data);

    std::string back(1050, 'x');
    const int32_t in = streams.open("data", cp::CheckpointStreamInterface::READ);
    ASSERT_TRUE(BaseCheckpoint::readStreamFully(&streams, in, back.data(), 1050));
    EXPECT_EQ(back, data);
}

TEST(StreamHelpers, CountZeroCallsNothing) {
    MemoryStreams streams;
    // A read or write would now get -1 and make its helper fail.
    streams.override = [](int32_t) { return -1; };
    EXPECT_TRUE(BaseCheckpoint::readStreamFully(&streams, 0, nullptr, 0));
    EXPECT_TRUE(BaseCheckpoint::writeStreamFully(&streams, 0, nullptr, 0));
    EXPECT_TRUE(BaseCheckpoint::writeStreamText(&streams, 0, std::stringstream()));
    EXPECT_EQ(streams.readCalls + streams.writeCalls, 0);
}

// A provider that makes no progress, fails or overstates what it moved ends
// every transfer with false after one call instead of looping or overrunning.
class StreamHelperFailure : public ::testing::TestWithParam<int32_t (*)(int32_t)> {};

TEST_P(StreamHelperFailure, EndsTheTransfer) {
    MemoryStreams streams;
    streams.override = GetParam();
    char buffer[64] = {};
    std::stringstream text("some text");
    EXPECT_FALSE(BaseCheckpoint::readStreamFully(&streams, 0, buffer, sizeof buffer));
    EXPECT_FALSE(BaseCheckpoint::writeStreamFully(&streams, 0, buffer, sizeof buffer));
    EXPECT_FALSE(BaseCheckpoint::writeStreamText(&streams, 0, text));
    EXPECT_EQ(streams.readCalls, 1);
    // The two write helpers share this counter, one call each.
    EXPECT_EQ(streams.writeCalls, 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, StreamHelperFailure,
                         ::testing::Values([](int32_t) { return 0; }, [](int32_t) { return -1; },
                                           [](int32_t asked) { return asked + 1; }));

TEST(StreamHelpers, LoadAndSaveWholeStreams) {
    MemoryStreams streams;
    streams.pieceBytes = 300;
    std::stringstream text(bytesOf(2500));
    ASSERT_TRUE(BaseCheckpoint::saveStreamFile(&streams, "root", text));
    std::stringstream back("old");
    ASSERT_TRUE(BaseCheckpoint::loadStreamFile(&streams, "root", back));
    EXPECT_EQ(back.str(), text.str());

    streams.streams["empty"] = "";
    // back still holds 2500 bytes here, so loading an empty stream has to clear it as well as
    // succeed.
    ASSERT_TRUE(BaseCheckpoint::loadStreamFile(&streams, "empty", back));
    EXPECT_EQ(back.str(), "");

    // Neither a missing stream nor a failing read may touch the target.
    std::stringstream kept("kept");
    EXPECT_FALSE(BaseCheckpoint::loadStreamFile(&streams, "missing", kept));
    streams.override = [](int32_t) { return -1; };
    EXPECT_FALSE(BaseCheckpoint::loadStreamFile(&streams, "root", kept));
    EXPECT_EQ(kept.str(), "kept");
    streams.refused = {"root"};
    EXPECT_FALSE(BaseCheckpoint::saveStreamFile(&streams, "root", text));
}

TEST(StreamHelpers, NoProviderIsAFailure) {
    std::stringstream text;
    char byte = 0;
    EXPECT_FALSE(BaseCheckpoint::loadStreamFile(nullptr, "root", text));
    EXPECT_FALSE(BaseCheckpoint::saveStreamFile(nullptr, "root", text));
    EXPECT_FALSE(BaseCheckpoint::readStreamFully(nullptr, 0, &byte, 1));
}

}  // namespace
