// The debug server's framing: messages cut from bytes split anywhere, and the
// bounds that refuse a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rvx/opal/rvx_opal_server_framing.h"
#include "tests/opal/instance/opal_test_fakes.h"

namespace {

using opal_instance_test::copyMessage;
using opal_instance_test::messageWords;
using opal_instance_test::responseWords;
using opal_instance_test::Words;

// Lays the messages end to end with no separator, so only the length in each header tells the
// framer where one stops. Words are copied in the host's byte order, the same order in which the
// tests below pass a header by its address.
std::vector<uint8_t> bytesOf(const std::vector<Words>& messages) {
    std::vector<uint8_t> bytes;
    for (const Words& message : messages) {
        const size_t at = bytes.size();
        // The old size is taken before growing, and data() is read after it, because resize may
        // move the buffer.
        bytes.resize(at + message.size() * sizeof(uint64_t));
        std::memcpy(bytes.data() + at, message.data(), message.size() * sizeof(uint64_t));
    }
    return bytes;
}

// What one stream produced: the messages delivered, in order, and the refusal text, which stays
// empty while the stream is accepted.
struct Fed {
    std::vector<Words> messages;
    std::string refusal;
};

// Feeds bytes in pieces of at most piece bytes.
Fed feedInPieces(const std::vector<uint8_t>& bytes, size_t piece) {
    rvx::OpalMessageFramer framer;
    Fed fed;
    // The loop stops at the first refusal, so a refused framer is never fed again and later input
    // can't overwrite its text. The last piece is trimmed: 20 bytes in pieces of 8 go in as 8, 8
    // and 4.
    for (size_t at = 0; at < bytes.size() && fed.refusal.empty(); at += piece)
        fed.refusal =
            framer.feed(bytes.data() + at, std::min(piece, bytes.size() - at),
                        [&](const uint64_t* message) { fed.messages.push_back(copyMessage(message)); });
    return fed;
}

TEST(OpalMessageFramer, MessagesComeWholeHoweverTheBytesAreSplit) {
    const std::vector<Words> messages = {
        messageWords("{jsonrpc:'2.0',id:7,method:'instance_ping',params:{instId:0,text:'a longer text'}}"),
        messageWords("{jsonrpc:'2.0',method:'f',params:{instId:3}}"),
        responseWords(uint64_t{5} << 32 | 1, "result:null"),
    };
    // Size 1 cuts inside every word, 3 and 13 drift across word boundaries, 8 gives exactly one
    // word a call, and 4096 can put the end of one message and the start of the next in the same
    // call.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{8}, size_t{13}, size_t{4096}}) {
        SCOPED_TRACE(piece);
        const Fed fed = feedInPieces(bytesOf(messages), piece);
        EXPECT_EQ(fed.refusal, "");
        EXPECT_EQ(fed.messages, messages);
    }
}

TEST(OpalMessageFramer, AStreamOutOfBoundsIsRefusedAtItsHeader) {
    struct Case {
        uint64_t header;
        const char* refusal;
    };
    // The low 48 bits of a header hold the length in words, counting the header itself: 0x800001
    // is 8388609, one over the limit, and 48 set bits give 281474976710655. The three short cases
    // each sit below the minimum for their kind, which is larger for a response.
    const Case cases[] = {
        {0xB000000000000002ULL, "word 0xB000000000000002 is no message header"},
        {0xE010000000000004ULL, "word 0xE010000000000004 is no message header"},  // version
        {0xE020000000000003ULL, "a request of 3 words is shorter than 4 words"},
        {0xE120000000000002ULL, "a notification of 2 words is shorter than 4 words"},
        {0xE220000000000004ULL, "a response of 4 words is shorter than 5 words"},
        {0xE020000000800001ULL, "a message of 8388609 words is longer than 8388608 words"},
        {0xE020FFFFFFFFFFFFULL, "a message of 281474976710655 words is longer than 8388608 words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        // Only the header word is needed to refuse; nothing after it is read.
        const Fed fed = feedInPieces(bytesOf({{c.header, 0, 0, 0, 0, 0}}), 5);
        EXPECT_EQ(fed.refusal, c.refusal);
        EXPECT_TRUE(fed.messages.empty());
    }
}

TEST(OpalMessageFramer, TheLongestMessageIsTakenWhole) {
    rvx::OpalMessageFramer framer;
    const uint64_t longest = rvx::OpalMessageFramer::kMaxMessageWords;
    // The OR works as an addition because the length bits of the constant are zero.
    const uint64_t header = 0xE020000000000000ULL | longest;
    size_t delivered = 0;
    EXPECT_EQ(framer.feed(reinterpret_cast<const uint8_t*>(&header), sizeof header,
                          [&](const uint64_t*) { ++delivered; }),
              "");
    // A length equal to the limit is accepted, and the lone header is held until its body arrives.
    EXPECT_EQ(framer.pendingBytes(), sizeof header);
    // The header counts as one of the words, so the body is one word less. It is all zeros, which
    // shows that framing looks at the header alone.
    std::vector<uint8_t> rest((longest - 1) * sizeof(uint64_t));
    EXPECT_EQ(framer.feed(rest.data(), rest.size(),
                          [&](const uint64_t* message) {
                              EXPECT_EQ(message[0], header);
                              ++delivered;
                          }),
              "");
    // The counter spans both calls, so this also proves that the header alone delivered nothing.
    EXPECT_EQ(delivered, 1u);
    EXPECT_EQ(framer.pendingBytes(), 0u);
}

// A peer that claims the longest message and sends little of it makes the
// server keep little; a large message's memory is not kept after it.
TEST(OpalMessageFramer, ItsMemoryGrowsWithTheWordsReceived) {
    rvx::OpalMessageFramer framer;
    const uint64_t header = 0xE020000000000000ULL | rvx::OpalMessageFramer::kMaxMessageWords;
    const auto ignore = [](const uint64_t*) {};
    framer.feed(reinterpret_cast<const uint8_t*>(&header), sizeof header, ignore);
    const std::vector<uint8_t> kibibyte(1024);
    for (size_t received = 1; received <= 4; ++received) {
        framer.feed(kibibyte.data(), kibibyte.size(), ignore);
        // The bound follows what has arrived, not what was claimed: 4128 bytes after the first
        // kibibyte and 16416 after the fourth, against 64 MiB announced.
        EXPECT_LE(framer.allocatedBytes(), 4 * (received * kibibyte.size() + sizeof header));
    }
    // Taken whole in pieces, past the last power of two below its length.
    const Words large = responseWords(uint64_t{5} << 32 | 1, "result:'" + std::string(1 << 20, 'r') + "'");
    const std::vector<uint8_t> bytes = bytesOf({large});
    // A fresh framer is needed, since the first still waits for its unfinished message and would
    // take these bytes as its body.
    rvx::OpalMessageFramer next;
    std::vector<Words> delivered;
    for (size_t at = 0; at < bytes.size(); at += 65536)
        next.feed(bytes.data() + at, std::min<size_t>(65536, bytes.size() - at),
                  [&](const uint64_t* message) { delivered.push_back(copyMessage(message)); });
    EXPECT_EQ(delivered, std::vector<Words>{large});
    // Checked after delivery: the message took over 1 MiB, yet at most 32768 bytes may remain
    // allocated.
    EXPECT_LE(next.allocatedBytes(), 4096 * sizeof(uint64_t));
}

}  // namespace
