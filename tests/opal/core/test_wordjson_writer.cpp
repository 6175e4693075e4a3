/*
 * Checks the words OpalWordJsonWriter produces, mostly by comparing them with literal lists. The
 * tests fill a writer through append, writeValue, writeObject and writeString, or open an object
 * or a message, add to it and finish it. A header that carries a length can only be completed at
 * the end, so a placeholder holds its place until the content is known. The last test reads texts
 * back with OpalWordJsonReader, so that both sides agree on the layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

using namespace opal::r0main;

namespace {

constexpr OpalPreEncodedKey kInstIdKey("instId");
constexpr OpalPreEncodedKey kX("x");

std::vector<uint64_t> wordsOf(const OpalWordJsonWriter& writer) {
    return std::vector<uint64_t>(writer.data(), writer.data() + writer.size());
}

}  // namespace

TEST(WordJsonWriter, GrowsOnlyWhenNeeded) {
    OpalWordJsonWriter writer;
    EXPECT_EQ(writer.capacity(), 0u);
    writer.append(1);
    EXPECT_EQ(writer.capacity(), 21u);
    // Twenty more words fill the 21 exactly, so growth has to wait for the next append.
    for (int i = 1; i < 21; ++i) writer.append(i);
    EXPECT_EQ(writer.capacity(), 21u);
    const uint64_t three[3] = {7, 8, 9};
    writer.append(three, 3);
    EXPECT_EQ(writer.capacity(), 65u);
    EXPECT_EQ(writer.size(), 24u);
    EXPECT_EQ(writer[23], 9u);

    const uint64_t* words = writer.data();
    // clear drops the words and keeps the memory, so the next append writes at the same address.
    writer.clear();
    EXPECT_EQ(writer.size(), 0u);
    writer.append(5);
    EXPECT_EQ(writer.data(), words);
    EXPECT_EQ(writer.capacity(), 65u);
}

TEST(WordJsonWriter, ScalarValues) {
    struct Case {
        OpalValue value;
        std::vector<uint64_t> words;
    };
    // A small negative number keeps its low 61 bits in one word, which gives it 1 as top hex
    // digit, so 2^60 needs the two-word form. Seven characters fit in one short word, but a
    // seventh of 0x10 would land in the top byte, which tells the kinds apart, so that text takes
    // the long form.
    const Case cases[] = {
        {OpalValue::fromS64(-5), {0x1FFFFFFFFFFFFFFBULL}},
        {OpalValue::fromU64(1ULL << 60), {0xC000000000000000ULL, 1ULL << 60}},
        {OpalValue::fromString("abcdefg"), {0x6766656463626107ULL}},
        {OpalValue::fromString(std::string("abcdef\x10")), {0xCC00000000000007ULL, 0x0010666564636261ULL}},
        {OpalValue::fromByteArray({}),
         {0xB000000000000005ULL, 1, 0x20006138755F5F05ULL, 0x8000000000000001ULL, 0xCB00000000000000ULL}},
    };
    for (const Case& c : cases) {
        OpalWordJsonWriter writer;
        writer.writeValue(c.value);
        EXPECT_EQ(wordsOf(writer), c.words);
    }
}

TEST(WordJsonWriter, EncodedValuesAreCopied) {
    const uint64_t object[] = {0xB000000000000004ULL, 1, 0x2000000000007801ULL, 3};
    OpalValue value;
    value.setWordJsonDataForObjectOrArray(object, 4);
    OpalWordJsonWriter writer;
    writer.writeValue(value);
    writer.appendEncodedValue(object);
    EXPECT_EQ(writer.size(), 8u);
    EXPECT_EQ(writer[7], 3u);
    const uint64_t bad = 0xC9FFFFFFFFFFFFFFULL;
    EXPECT_THROW(writer.appendEncodedValue(&bad), OpalErrorWordJsonEncodingError);
}

TEST(WordJsonWriter, Objects) {
    OpalWordJsonWriter writer;
    writer.writeObject({});
    EXPECT_EQ(wordsOf(writer), (std::vector<uint64_t>{0xB000000000000002ULL, 0}));

    writer.clear();
    // Given as b, a and written as a, b: the members come out in name order.
    writer.writeObject({{"b", OpalValue::fromBool(true)}, {"a", OpalValue::fromU64(1)}});
    EXPECT_EQ(wordsOf(writer), (std::vector<uint64_t>{0xB000000000000006ULL, 2, 0x2000000000006101ULL, 1,
                                                      0x2000000000006201ULL, 0xCF00000000000000ULL}));

    writer.clear();
    OpalWordJsonObjectWriter object = writer.beginObject();
    EXPECT_EQ(writer[0], wordjson::kPlaceholder);
    // Each add returns the number of members so far. The same name added twice is kept twice.
    EXPECT_EQ(object.addU64(kInstIdKey, 0xEFFFFFFFFFFFFFFFULL), 1u);
    EXPECT_EQ(object.addBool(kX, false), 2u);
    EXPECT_EQ(object.addString(kX, ""), 3u);
    object.close();
    EXPECT_EQ(wordsOf(writer),
              (std::vector<uint64_t>{0xB000000000000009ULL, 3, 0x20644974736E6906ULL, 0xC000000000000000ULL,
                                     0xEFFFFFFFFFFFFFFFULL, 0x2000000000007801ULL, 0xCE00000000000000ULL,
                                     0x2000000000007801ULL, 0x2000000000000000ULL}));
}

TEST(WordJsonWriter, Messages) {
    OpalWordJsonWriter writer;
    const size_t header = writer.beginResponseMessage(3);
    // The word after the header is left to the caller. It is reached by index, since a pointer
    // would go stale when the writer grows.
    writer[header + 1] = 0x300000001ULL;
    writer.endResponseMessage(header);
    EXPECT_EQ(wordsOf(writer),
              (std::vector<uint64_t>{0xE220000000000005ULL, 0x300000001ULL, 3, 0, 0xCD00000000000000ULL}));

    OpalWordJsonWriter request;
    OpalWordJsonRequestWriter open;
    open.writer = &request;
    open.headerIndex = request.size();
    const uint64_t start[3] = {wordjson::kPlaceholder, 0, 7};
    request.append(start, 3);
    request.writeString("m");
    open.params = request.beginObject();
    open.params.addU64(kInstIdKey, 7);
    // The params object is not closed by the test; this call does it, filling in its length 4 and
    // count 1, and also writes the message length 8, which includes the header.
    request.endRequestMessage(open);
    EXPECT_EQ(wordsOf(request), (std::vector<uint64_t>{0xE120000000000008ULL, 0, 7, 0x2000000000006D01ULL,
                                                       0xB000000000000004ULL, 1, 0x20644974736E6906ULL, 7}));
    open.notification = false;
    request.endRequestMessage(open);
    EXPECT_EQ(request[0], 0xE020000000000008ULL);
}

TEST(WordJsonWriter, MessageLengthLimit) {
    // The length has the low 48 bits, so 2^48 - 1 is the largest that leaves the 0xE220 tag alone.
    EXPECT_EQ(makeMessageHeader(wordjson::kResponseHeader, (1ULL << 48) - 1), 0xE220FFFFFFFFFFFFULL);
    try {
        makeMessageHeader(wordjson::kRequestHeader, 1ULL << 48);
        ADD_FAILURE();
    } catch (const OpalInternalError& e) {
        EXPECT_EQ(e.getMessage(), "WordJSON encoding error: message too large");
    }
}

TEST(WordJsonWriter, OversizedReservationFails) {
    OpalWordJsonWriter writer;
    // 2^60 words of eight bytes are 2^63 bytes, more than an array may take, so the failure does
    // not depend on free memory.
    EXPECT_THROW(writer.reserve(size_t{1} << 60), std::bad_array_new_length);
}

// Texts of every length around the one-word limit read back as written, in
// the words their length gives.
TEST(WordJsonWriter, ShortTextsRoundTrip) {
    const std::string text = "abcdefghijkl";
    for (size_t length = 0; length <= text.size(); ++length) {
        SCOPED_TRACE(length);
        OpalWordJsonWriter writer;
        writer.append(0xFFFFFFFFFFFFFFFFULL);  // a word before, left alone
        writer.writeString(text.substr(0, length));
        // The first word holds the length and up to seven characters, each further word eight:
        // length 7 takes one word, 8 takes two. It is an ASSERT because the next lines index into
        // those words.
        ASSERT_EQ(writer.size(), 1 + length / 8 + 1);
        EXPECT_EQ(writer[0], 0xFFFFFFFFFFFFFFFFULL);
        EXPECT_EQ(writer[1] & 0xFF, length);
        OpalWordJsonReader reader(writer.data() + 1, writer.data() + writer.size());
        std::string back;
        reader.readString(back);
        EXPECT_EQ(back, text.substr(0, length));
        EXPECT_TRUE(reader.atEnd());
    }
}
