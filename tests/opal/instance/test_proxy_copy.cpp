// Copying a request for a proxy's target: word 2 and a one-word "instId" of
// the params change, nothing else, and the walk over the params never reads
// past the params Object or the message.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/instance/opal_function_decoder.h"

using namespace opal::r0main;
using namespace opal::r0main::wordjson;

namespace {

using Words = std::vector<uint64_t>;

constexpr uint64_t kTarget = 9;
const uint64_t kInstIdName = OpalPreEncodedKey("instId").word(0);
const uint64_t kAName = OpalPreEncodedKey("a").word(0);
const uint64_t kMethod = OpalPreEncodedKey("f").word(0);

// A request to instance 5 whose params hold the member words given. The
// params header claims paramsWords words (0: the members' own length) and
// the message header messageWords (0: every word).
Words request(const Words& members, uint64_t memberCount, uint64_t paramsWords = 0,
              uint64_t messageWords = 0) {
    Words words = {0, 0x200000009, 5, kMethod, 0, memberCount};
    words.insert(words.end(), members.begin(), members.end());
    words[4] = kObjectHeader | (paramsWords ? paramsWords : members.size() + 2);
    words[0] = kRequestHeader | kMessageVersion | (messageWords ? messageWords : words.size());
    return words;
}

// The indices at which the copy differs from the message.
std::set<size_t> changedWords(const Words& message) {
    Words buffer;
    const uint64_t* copy = OpalFunctionDecoder::copyRequestForTarget(buffer, message.data(), kTarget);
    const size_t length = message[0] & kLow48;
    EXPECT_EQ(buffer.size(), length);
    std::set<size_t> changed;
    for (size_t i = 0; i < length; ++i) {
        if (copy[i] != message[i]) {
            EXPECT_EQ(copy[i], kTarget) << "word " << i;
            changed.insert(i);
        }
    }
    return changed;
}

struct CopyCase {
    const char* name;
    Words message;
    std::set<size_t> changed;
};

TEST(CopyRequestForTarget, ChangesOnlyTheTargetWords) {
    const Words nestedObject = {kObjectHeader | 4, 1, kInstIdName, 5};
    const CopyCase cases[] = {
        {"instId last", request({kAName, 1, kInstIdName, 5}, 2), {2, 9}},
        {"instId first", request({kInstIdName, 5, kAName, 1}, 2), {2, 7}},
        {"no instId", request({kAName, 1}, 1), {2}},
        {"two-word instId", request({kInstIdName, kU64Header, 0x1000000000000000ULL}, 1), {2}},
        // Any one-word value is replaced, whatever its type.
        {"short string instId", request({kInstIdName, OpalPreEncodedKey("x").word(0)}, 1), {2, 7}},
        {"nested instId",
         [&] {
             Words members = {kAName};
             members.insert(members.end(), nestedObject.begin(), nestedObject.end());
             members.insert(members.end(), {kInstIdName, 5});
             return request(members, 2);
         }(),
         {2, 12}},
        // Only the first "instId" counts.
        {"twice", request({kInstIdName, 5, kInstIdName, 6}, 2), {2, 7}},
        // An "instId" after the params Object, inside the message.
        {"after params", request({kAName, 1, kInstIdName, 5}, 1, 4), {2}},
        // The params claim more than the message holds: the walk ends with the
        // message, before the value of the "instId" at its last word.
        {"params beyond message", request({kAName, 1, kInstIdName, 5}, 2, 6, 9), {2}},
        // A name whose size runs past the end stops the walk.
        {"long name crossing", request({kLongStringHeader | 200, 0, kInstIdName, 5}, 2), {2}},
        {"long value crossing", request({kAName, kLongStringHeader | 200, kInstIdName, 5}, 2), {2}},
    };
    for (const CopyCase& c : cases) EXPECT_EQ(changedWords(c.message), c.changed) << c.name;
}

TEST(CopyRequestForTarget, ReusesABufferThatHoldsTheMessage) {
    const Words message = request({kInstIdName, 5}, 1);
    Words buffer;
    buffer.reserve(message.size());
    const uint64_t* before = buffer.data();
    EXPECT_EQ(OpalFunctionDecoder::copyRequestForTarget(buffer, message.data(), kTarget), before);

    Words small;
    const uint64_t* copy = OpalFunctionDecoder::copyRequestForTarget(small, message.data(), kTarget);
    EXPECT_EQ(copy, small.data());
    EXPECT_GE(small.capacity(), message.size() + 20);
}

TEST(CopyRequestForTarget, InvalidHeadersRaiseTheEncodingError) {
    struct Case {
        uint64_t methodWord;
        const char* text;
    };
    const Case cases[] = {
        {0xD000000000000000ULL, "Invalid MSB4 in uint64_t 0xD000000000000000."},
        {0xC200000000000000ULL, "Invalid MSB8 in uint64_t 0xC200000000000000."},
    };
    for (const Case& c : cases) {
        Words message = request({kInstIdName, 5}, 1);
        message[3] = c.methodWord;
        Words buffer;
        try {
            OpalFunctionDecoder::copyRequestForTarget(buffer, message.data(), kTarget);
            ADD_FAILURE() << c.text;
        } catch (const OpalErrorWordJsonEncodingError& error) {
            EXPECT_EQ(error.getMessage(), c.text);
        }
    }
}

}  // namespace
