/*
 * Tests the word encoding itself: what a header word says about a value's type and its size in
 * words, how short names are encoded at compile time, and which of two string forms the writer
 * picks. The string test ties the two sides together by comparing the number of words written with
 * the size computed from the header.
 */
#include <gtest/gtest.h>

#include <string>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"

using namespace opal::r0main;

TEST(WordJsonEncoding, HeaderSizesAndTypes) {
    struct Case {
        uint64_t header;
        uint64_t size;
        const char* type;
    };
    // A short string counts its length byte with its text: 7 characters fill one word, 8 need two,
    // and 255 take (255 + 1) / 8 = 32. The 0xCB and 0xCC forms have a header word of their own, so
    // 9 bytes take 1 + 2 = 3.
    const Case cases[] = {
        {0x0FFFFFFFFFFFFFFFULL, 1, "NumberU64"}, {0xFFFFFFFFFFFFFFFFULL, 1, "NumberU64"},
        {0x1000000000000000ULL, 1, "NumberS64"}, {0x2000000000000000ULL, 1, "String"},
        {0x2000000000000007ULL, 1, "String"},    {0x2000000000000008ULL, 2, "String"},
        {0x20000000000000FFULL, 32, "String"},   {0x8000000000000000ULL, 1, "U64Array"},
        {0x8000000000000003ULL, 4, "U64Array"},  {0xA000000000000002ULL, 2, "Array"},
        {0xB000000000000007ULL, 7, "Object"},    {0xC000000000000000ULL, 2, "NumberU64"},
        {0xC100000000000000ULL, 2, "NumberS64"}, {0xCA00000000000000ULL, 2, "NumberDouble"},
        {0xCB00000000000000ULL, 1, "ByteArray"}, {0xCB00000000000009ULL, 3, "ByteArray"},
        {0xCC00000000000008ULL, 2, "String"},    {0xCD00000000000000ULL, 1, "Null"},
        {0xCE00000000000000ULL, 1, "Boolean"},   {0xCF00000000000000ULL, 1, "Boolean"},
        {0xE020000000000004ULL, 4, "Message"},   {0xE220FFFFFFFFFFFFULL, 0xFFFFFFFFFFFFULL, "Message"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getWordJsonValueSize(c.header), c.size) << std::hex << c.header;
        EXPECT_STREQ(wordJsonTypeName(c.header), c.type) << std::hex << c.header;
    }
}

TEST(WordJsonEncoding, HeaderCodesNotInUse) {
    struct Case {
        uint64_t header;
        const char* sizeError;  // nullptr when the size is defined
        const char* typeError;
    };
    // 0xC9 and 0xD0 have neither size nor type. The other rows have a size but no type, so being
    // able to measure a value does not mean that its type is valid.
    const Case cases[] = {
        {0xC9FFFFFFFFFFFFFFULL, "Invalid MSB8 in uint64_t 0xC9FFFFFFFFFFFFFF.",
         "Invalid MSB8 in uint64_t 0xC9FFFFFFFFFFFFFF."},
        {0xD000000000000001ULL, "Invalid MSB4 in uint64_t 0xD000000000000001.",
         "Invalid MSB4 in uint64_t 0xD000000000000001."},
        {0x9000000000000010ULL, nullptr, "Invalid MSB4 in uint64_t 0x9000000000000010."},
        {0x8100000000000000ULL, nullptr, "Invalid MSB8 in uint64_t 0x8100000000000000."},
        {0xA100000000000002ULL, nullptr, "Invalid MSB8 in uint64_t 0xA100000000000002."},
        {0xBF00000000000002ULL, nullptr, "Invalid MSB8 in uint64_t 0xBF00000000000002."},
    };
    for (const Case& c : cases) {
        if (c.sizeError) {
            try {
                getWordJsonValueSize(c.header);
                ADD_FAILURE() << "size accepted";
            } catch (const OpalErrorWordJsonEncodingError& e) {
                EXPECT_EQ(e.getMessage(), c.sizeError);
            }
        }
        try {
            getWordJsonValueType(c.header);
            ADD_FAILURE() << "type accepted";
        } catch (const OpalErrorWordJsonEncodingError& e) {
            EXPECT_EQ(e.getMessage(), c.typeError);
        }
    }
    EXPECT_EQ(getWordJsonValueSize(0x9000000000000010ULL), 3u);
}

TEST(WordJsonEncoding, PreEncodedKeys) {
    constexpr OpalPreEncodedKey instId("instId");
    // The low byte is the length 6, the characters follow from low to high, and the unused top
    // byte is 0x20, which keeps the top digit a string marker.
    static_assert(instId.wordCount() == 1 && instId.word(0) == 0x20644974736E6906ULL, "instId");
    constexpr OpalPreEncodedKey longest("abcdefghijklmnopqrstuvw");
    static_assert(longest.wordCount() == 3, "23 characters take three words");
    EXPECT_EQ(longest.name(), "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(OpalPreEncodedKey("").word(0), 0x2000000000000000ULL);
    // 24 characters and the length byte make 25 bytes, one more than three words hold.
    EXPECT_THROW(OpalPreEncodedKey("abcdefghijklmnopqrstuvwx"), OpalInternalError);
    // The seventh character lands in the top byte, where 0x10 would make the word read as a signed
    // number, so such a key is refused.
    EXPECT_THROW(OpalPreEncodedKey(std::string("abcdef\x10", 7)), OpalInternalError);
}

TEST(WordJsonEncoding, StringFormAtBoundaries) {
    struct Case {
        std::string text;
        bool shortForm;
        size_t words;
    };
    // The seventh character becomes the top byte of the first word: 0x7F and 'x' keep the top
    // digit a string marker, while 0x1F and 0x80 force the long form. So does a length of 256,
    // which does not fit the length byte and takes 1 + 256 / 8 = 33 words.
    const Case cases[] = {
        {std::string(6, 'x'), true, 1},
        {std::string(7, 'x'), true, 1},
        {std::string(6, 'x') + '\x1f', false, 2},
        {std::string(6, 'x') + '\x80', false, 2},
        {std::string(6, 'x') + '\x7f', true, 1},
        {std::string(255, 'x'), true, 32},
        {std::string(256, 'x'), false, 33},
        {std::string(6, 'x') + '\x01' + std::string(3, 'y'), false, 3},
    };
    for (const Case& c : cases) {
        OpalWordJsonWriter writer;
        writer.writeString(c.text);
        ASSERT_EQ(writer.size(), c.words) << c.text.size();
        EXPECT_EQ(writer[0] >> 56 == 0xCC, !c.shortForm) << c.text.size();
        EXPECT_EQ(getWordJsonValueSize(writer[0]), c.words);
    }
}
