/*
 * Checks streams that gather text in a buffer and pass it on when flushed: whole to consume, cut
 * into pieces to writeChunk, or copied to several targets. Collector and Chunks override those
 * hooks and store what arrives, so a test writes, flushes and compares the list.
 */
#include "runtime/message_streambuf.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class Collector : public loom::glrostream {
public:
    explicit Collector(size_t size) : loom::glrostream(size) {}
    std::vector<std::string> messages;
    bool throwNext = false;

protected:
    void consume(const char* text) override {
        if (throwNext) {
            // Cleared before the throw, so that one delivery fails and the next is recorded as
            // usual.
            throwNext = false;
            throw std::runtime_error("sink failed");
        }
        messages.emplace_back(text);
    }
};

TEST(MessageStreambuf, DeliversEachFlushWhole) {
    // The lengths stay just below the buffer size, fill it or outgrow it, and sizes 1 and 0 leave
    // hardly any room. A length of 0 still counts: flushing nothing delivers one empty message.
    const struct {
        size_t bufferSize, length;
    } cases[] = {{256, 0}, {256, 1}, {256, 255}, {256, 256}, {256, 3 * 256}, {1, 0}, {1, 1}, {1, 5}, {0, 3}};
    for (const auto& c : cases) {
        Collector stream(c.bufferSize);
        const std::string message(c.length, 'm');
        stream << message << std::flush;
        // Text left over from the first flush would show up here, for example as "mnext".
        stream << "next" << std::flush;
        ASSERT_EQ(stream.messages.size(), 2u);
        EXPECT_EQ(stream.messages[0], message) << c.bufferSize << " " << c.length;
        EXPECT_EQ(stream.messages[1], "next");
    }
}

TEST(MessageStreambuf, StripsTrailingNewlinesWhenAsked) {
    Collector stream(256);
    stream << "line\n\n" << std::flush;
    stream.setStripTrailingNewlines(true);
    stream << "line\n\n" << std::flush;
    // The text outgrows the 256-character buffer before the newline arrives, so stripping must
    // also work on a message gathered in several steps.
    stream << std::string(600, 'x') << "\n" << std::flush;
    stream << std::flush;
    ASSERT_EQ(stream.messages.size(), 4u);
    EXPECT_EQ(stream.messages[0], "line\n\n");
    EXPECT_EQ(stream.messages[1], "line");
    EXPECT_EQ(stream.messages[2], std::string(600, 'x'));
    EXPECT_EQ(stream.messages[3], "");
}

TEST(MessageStreambuf, AThrowingConsumerDropsThePendingText) {
    Collector stream(8);
    stream.throwNext = true;
    // The 15 characters overflow the buffer of 8. Calling the stream buffer directly lets the
    // exception out and leaves the stream usable; std::flush would by default catch it and set
    // badbit, and "fresh" would then be lost.
    stream.rdbuf()->sputn("more than eight", 15);
    EXPECT_THROW(stream.rdbuf()->pubsync(), std::runtime_error);
    stream << "fresh" << std::flush;
    ASSERT_EQ(stream.messages.size(), 1u);
    EXPECT_EQ(stream.messages[0], "fresh");
}

class Chunks : public loom::chunked_fostream {
public:
    Chunks(uint32_t length) : loom::chunked_fostream(length, 64) {}
    std::vector<std::string> chunks;

protected:
    void writeChunk(const char* text) override { chunks.emplace_back(text); }
};

TEST(ChunkedStream, CutsLinesAndLongTexts) {
    using Texts = std::vector<std::string>;
    // With a length of 4, ten characters give pieces of 4, 4 and 2. A newline also ends a piece:
    // when stripping it disappears, otherwise it opens the next one, as in "\ncd". With kUnlimited
    // not even a newline cuts.
    const struct {
        uint32_t length;
        bool strip;
        const char* text;
        Texts expected;
    } cases[] = {
        {4, true, "abcdefghij", {"abcd", "efgh", "ij"}},
        {4, true, "ab\ncd\n\n", {"ab", "cd"}},
        {4, false, "ab\ncd", {"ab", "\ncd"}},
        {4, true, "", {""}},
        {loom::chunked_fostream::kUnlimited, true, "no\nlimit", {"no\nlimit"}},
    };
    for (const auto& c : cases) {
        Chunks stream(c.length);
        stream.setStripTrailingNewlines(c.strip);
        stream << c.text << std::flush;
        EXPECT_EQ(stream.chunks, c.expected) << c.text;
    }
    EXPECT_EQ(Chunks(4).chunkCapacity(), 4u);
    // A capacity of 0 means no limit here, not a lack of room.
    EXPECT_EQ(Chunks(loom::chunked_fostream::kUnlimited).chunkCapacity(), 0u);
}

TEST(TeeStream, WritesIdenticalTextToEveryTargetAndFlushesThem) {
    // The tee keeps pointers to both targets, so they are declared first and outlive it.
    std::ostringstream first, second;
    loom::teeostream tee(4, &first);
    tee.addTarget(&second);
    tee << "0123456789";
    tee.flush();
    EXPECT_EQ(first.str(), "0123456789");
    EXPECT_EQ(second.str(), "0123456789");
}

}  // namespace
