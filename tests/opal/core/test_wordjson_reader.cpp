/*
 * Checks how OpalWordJsonReader turns 64-bit words into numbers, booleans, strings, arrays and
 * whole values, and how it refuses words that do not fit. Most tests hand a word list and a small
 * lambda to readWith, which builds a reader over the list, runs the lambda and returns the
 * message, the error class and the final position in words. Tables of cases are then compared with
 * these outcomes. A few tests drive a reader directly, because they follow its position over
 * several calls. A refused read is expected to stay at the start of the value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson_reader.h"

using namespace opal::r0main;

namespace {

// Gives the bit pattern of a double, the word that follows a 0xCA header. A cast would convert the
// value instead, so 3.7 would become 3.
uint64_t doubleWord(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Member name word that marks a wrapped byte array: an object with this one member, whose value is
// a one-element array holding a 0xCB byte array, is read as bytes and not as an object.
constexpr uint64_t kU8aKey = 0x20006138755F5F05ULL;

// Runs a read over the words; returns the message of a refusal (or
// "(accepted)") and checks that a refusal leaves the position unchanged.
struct Outcome {
    std::string message;
    const char* className = "";
    size_t position = 0;
};

// The reader works on pointers into words, so the list has to live for the whole call. Only
// OpalErrorException becomes an outcome; another kind of exception passes through.
Outcome readWith(const std::vector<uint64_t>& words, const std::function<void(OpalWordJsonReader&)>& read) {
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    Outcome outcome;
    try {
        read(reader);
        outcome.message = "(accepted)";
    } catch (const OpalErrorException& e) {
        outcome.message = e.getMessage();
        outcome.className = e.getClassName();
    }
    // Taken after the try block, so it is filled in for refusals as well. Callers compare it with
    // 0 for a read that did not move, or with the word count for one that used everything.
    outcome.position = static_cast<size_t>(reader.getPosition() - words.data());
    return outcome;
}

}  // namespace

TEST(WordJsonReader, NumberConversions) {
    struct Case {
        std::vector<uint64_t> words;
        uint64_t u64;  // when u64Error is empty
        std::string u64Error;
        int64_t s64;
        std::string s64Error;
    };
    const std::string neg = "Cannot convert negative number to NumberU64.";
    const std::string u64Range = "Double out of range when converting to NumberU64.";
    const std::string s64Range = "Double out of range when converting to NumberS64.";
    const std::string notNumber = "Cannot convert non-numeric type to Number.";
    const std::string notS64 = "Cannot convert non-numeric type or high positive number to NumberS64.";
    // Fractions are cut, so 3.7 gives 3, and -0.5 gives 0 as signed but is out of range as
    // unsigned. The double 2^64 is accepted as UINT64_MAX although it is one too high, and NaN
    // gives 0. 0xCF00000000000005 still counts as 1, so the low bits of a true word do not matter
    // here. A 0xC0 header without its second word is out of data for both reads.
    const Case cases[] = {
        {{5}, 5, "", 5, ""},
        {{0x1FFFFFFFFFFFFFFFULL}, 0, neg, -1, ""},
        {{0xFFFFFFFFFFFFFFFFULL}, UINT64_MAX, "", 0, notS64},
        {{0xC000000000000000ULL, 1ULL << 63},
         1ULL << 63,
         "",
         0,
         "Cannot convert high positive number to NumberS64."},
        {{0xC100000000000000ULL, 7}, 7, "", 7, ""},
        {{0xC100000000000000ULL, static_cast<uint64_t>(-7)}, 0, neg, -7, ""},
        {{0xCA00000000000000ULL, doubleWord(3.7)}, 3, "", 3, ""},
        {{0xCA00000000000000ULL, doubleWord(-0.5)}, 0, u64Range, 0, ""},
        {{0xCA00000000000000ULL, doubleWord(18446744073709551616.0)}, UINT64_MAX, "", 0, s64Range},
        {{0xCA00000000000000ULL, doubleWord(NAN)}, 0, "", 0, ""},
        {{0xCA00000000000000ULL, doubleWord(-9223372036854775808.0)}, 0, u64Range, INT64_MIN, ""},
        {{0xCE00000000000000ULL}, 0, "", 0, ""},
        {{0xCF00000000000000ULL}, 1, "", 1, ""},
        {{0xCF00000000000005ULL}, 1, "", 1, ""},
        {{0xCD00000000000000ULL}, 0, notNumber, 0, notS64},
        {{0x2000000000000000ULL}, 0, notNumber, 0, notS64},
        {{0xC000000000000000ULL}, 0, "Out of data.", 0, "Out of data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.words[0]));
        uint64_t u = 0;
        const Outcome ou = readWith(c.words, [&](OpalWordJsonReader& r) { r.readU64(u); });
        EXPECT_EQ(ou.message, c.u64Error.empty() ? "(accepted)" : c.u64Error);
        // An accepted read must use every word of the row, two for a 0xC0, 0xC1 or 0xCA header; a
        // refused one must stay at 0, so that the same value can still be read as another type.
        EXPECT_EQ(ou.position, c.u64Error.empty() ? c.words.size() : 0u);
        if (c.u64Error.empty()) {
            EXPECT_EQ(u, c.u64);
        }
        int64_t s = 0;
        const Outcome os = readWith(c.words, [&](OpalWordJsonReader& r) { r.readS64(s); });
        EXPECT_EQ(os.message, c.s64Error.empty() ? "(accepted)" : c.s64Error);
        EXPECT_EQ(os.position, c.s64Error.empty() ? c.words.size() : 0u);
        if (c.s64Error.empty()) {
            EXPECT_EQ(s, c.s64);
        }
    }
}

TEST(WordJsonReader, DoubleAndBool) {
    double d = 0;
    readWith({0x1FFFFFFFFFFFFFFEULL}, [&](OpalWordJsonReader& r) { r.readDouble(d); });
    EXPECT_EQ(d, -2.0);
    // The word stands for 2^64 - 1, which a double cannot hold exactly, so the nearest double,
    // 2^64, is expected.
    readWith({0xFFFFFFFFFFFFFFFFULL}, [&](OpalWordJsonReader& r) { r.readDouble(d); });
    EXPECT_EQ(d, 18446744073709551616.0);
    EXPECT_EQ(readWith({0x2000000000000000ULL}, [&](OpalWordJsonReader& r) { r.readDouble(d); }).message,
              "Cannot convert non-numeric type to double.");

    struct Case {
        uint64_t word;
        const char* outcome;
        bool value;
    };
    // Unlike the number reads, readBool looks at the low bits too: 0xCE00000000000001 is refused
    // although its top byte is the one for false. Of the plain numbers tried, 0 and 1 are accepted
    // and 2 is refused.
    const Case cases[] = {
        {0, "(accepted)", false},
        {1, "(accepted)", true},
        {0xCE00000000000000ULL, "(accepted)", false},
        {0xCF00000000000000ULL, "(accepted)", true},
        {0xCE00000000000001ULL, "Cannot convert value to bool.", false},
        {2, "Cannot convert value to bool.", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a read that reports success without
        // storing anything fails the check.
        bool b = !c.value;
        EXPECT_EQ(readWith({c.word}, [&](OpalWordJsonReader& r) { r.readBool(b); }).message, c.outcome);
        if (std::string(c.outcome) == "(accepted)") {
            EXPECT_EQ(b, c.value);
        }
    }
}

TEST(WordJsonReader, Strings) {
    std::string s = "unchanged";
    EXPECT_EQ(readWith({0x2000000000000000ULL}, [&](OpalWordJsonReader& r) { r.readString(s); }).position,
              1u);
    EXPECT_EQ(s, "");
    // The low bits of the 0xCC header give 7 bytes, and the next word holds them lowest byte
    // first, from 0x61 'a' to 0x10. The eighth byte is padding and must not reach the string.
    readWith({0xCC00000000000007ULL, 0x0010666564636261ULL}, [&](OpalWordJsonReader& r) { r.readString(s); });
    EXPECT_EQ(s, std::string("abcdef\x10"));

    const Outcome cut = readWith({0xCC00000000000009ULL, 0}, [&](OpalWordJsonReader& r) { r.readString(s); });
    EXPECT_EQ(cut.message, "Out of data.");
    EXPECT_EQ(cut.position, 0u);
    // The short form keeps seven characters beside the length, so 16 need two more words (7 + 8 +
    // 1) and only one is there.
    EXPECT_EQ(readWith({0x2000000000000010ULL, 0}, [&](OpalWordJsonReader& r) { r.readString(s); }).message,
              "Out of data.");
    // A long string claiming 2^56 - 1 bytes is refused before anything is sized.
    EXPECT_EQ(readWith({0xCCFFFFFFFFFFFFFFULL, 0}, [&](OpalWordJsonReader& r) { r.readString(s); }).message,
              "Out of data.");

    const Outcome value = readWith({5}, [&](OpalWordJsonReader& r) { r.readString(s); });
    EXPECT_EQ(value.message, "Value is not a string.");
    EXPECT_STREQ(value.className, "OpalErrorTypeMismatch");
    // The flag says that a member name is being read. A wrong type in a value is a type mismatch,
    // while a member name that is not a string means the encoding is broken, so both the message
    // and the class differ.
    const Outcome name = readWith({5}, [&](OpalWordJsonReader& r) { r.readString(s, true); });
    EXPECT_EQ(name.message, "Member name is not a string.");
    EXPECT_STREQ(name.className, "OpalErrorWordJsonEncodingError");
}

// The view read takes and refuses what readString (not a member name) does,
// moving alike, and gives the same characters without a copy.
TEST(WordJsonReader, StringViewsReadLikeStrings) {
    const std::vector<std::vector<uint64_t>> cases = {
        {0x2000000000000000ULL},                         // empty
        {0x20644974736E6906ULL, 7},                      // "instId", then a number
        {0x2000000000006D01ULL},                         // "m"
        {0xCC00000000000007ULL, 0x0010666564636261ULL},  // long form
        {0xCC00000000000009ULL, 0},                      // long form cut short
        {0x2000000000000010ULL, 0},                      // short form cut short
        {5},                                             // a number
        {},                                              // nothing
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words.empty() ? 0 : words[0]);
        std::string copied;
        std::string viewed;
        const Outcome byCopy = readWith(words, [&](OpalWordJsonReader& r) { r.readString(copied); });
        const Outcome byView = readWith(words, [&](OpalWordJsonReader& r) {
            const std::string_view view = r.readStringView();
            // An empty view may point anywhere, so only a view with characters is checked to start
            // inside the words. That range check is what shows that nothing was copied.
            if (!view.empty()) {
                EXPECT_GE(view.data(), reinterpret_cast<const char*>(words.data()));
                EXPECT_LT(view.data(), reinterpret_cast<const char*>(words.data() + words.size()));
            }
            // A refused readStringView throws before this line and leaves viewed empty, so the
            // last comparison also requires that readString left its target empty.
            viewed = std::string(view);
        });
        EXPECT_EQ(byView.message, byCopy.message);
        EXPECT_STREQ(byView.className, byCopy.className);
        EXPECT_EQ(byView.position, byCopy.position);
        EXPECT_EQ(viewed, copied);
    }
}

TEST(WordJsonReader, ByteArraysAndU64Arrays) {
    struct Case {
        std::vector<uint64_t> words;
        std::string bytesOutcome;
        std::vector<uint8_t> bytes;
        std::string wordsOutcome;
        std::vector<uint64_t> u64s;
    };
    const std::string ok = "(accepted)";
    // Bytes lie lowest first, so 0x1234 with length 2 is {0x34, 0x12}, and two bytes cannot form a
    // word. An array of numbers gives eight bytes for each element, so 7 and true become sixteen
    // bytes. The length 2^56 - 8 is a multiple of 8, so that row is refused for missing data and
    // not for alignment. In the row ending in 0xC000000000000000 the array fits, but its last
    // number lacks its second word.
    const Case cases[] = {
        {{0xCB00000000000002ULL, 0x1234},
         ok,
         {0x34, 0x12},
         "Expecting array of uint64_t and got ByteArray with unaligned size.",
         {}},
        {{0xCB00000000000008ULL, 0x0807060504030201ULL},
         ok,
         {1, 2, 3, 4, 5, 6, 7, 8},
         ok,
         {0x0807060504030201ULL}},
        {{0xB000000000000006ULL, 1, kU8aKey, 0x8000000000000002ULL, 0xCB00000000000008ULL, 9},
         ok,
         {9, 0, 0, 0, 0, 0, 0, 0},
         ok,
         {9}},
        {{0x8000000000000001ULL, 0x0102}, ok, {2, 1, 0, 0, 0, 0, 0, 0}, ok, {0x0102}},
        {{0xA000000000000004ULL, 2, 1, 0xC000000000000000ULL}, "Out of data.", {}, "Out of data.", {}},
        {{0xA000000000000004ULL, 2, 7, 0xCF00000000000000ULL},
         ok,
         {7, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         ok,
         {7, 1}},
        {{0xA000000000000003ULL, 1, 0x2000000000000000ULL},
         "Cannot convert non-numeric type to Number.",
         {},
         "Cannot convert non-numeric type to Number.",
         {}},
        {{0xB000000000000002ULL, 0},
         "Expected ByteArray but got Object.",
         {},
         "Expected an array of uint64_t but got Object.",
         {}},
        {{0x2000000000000000ULL},
         "Expected ByteArray but got String.",
         {},
         "Expected an array of uint64_t but got String.",
         {}},
        {{0x8000000000000005ULL, 1}, "Out of data.", {}, "Out of data.", {}},
        {{0xCBFFFFFFFFFFFFF8ULL, 1}, "Out of data.", {}, "Out of data.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.words[0]));
        std::vector<uint8_t> bytes;
        const Outcome ob = readWith(c.words, [&](OpalWordJsonReader& r) { r.readByteArray(bytes); });
        EXPECT_EQ(ob.message, c.bytesOutcome);
        if (c.bytesOutcome == ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
        std::vector<uint64_t> u64s;
        const Outcome ow = readWith(c.words, [&](OpalWordJsonReader& r) { r.readU64Array(u64s); });
        EXPECT_EQ(ow.message, c.wordsOutcome);
        if (c.wordsOutcome == ok) {
            EXPECT_EQ(u64s, c.u64s);
            EXPECT_EQ(ow.position, c.words.size());
        }
    }
}

// The first element, 1, is good and the second is a string, so the error comes after the reader
// has gone into the array. The position must still be that of the array header, not of the element
// that failed.
TEST(WordJsonReader, ArrayElementMismatchLeavesThePositionAtTheArray) {
    const std::vector<uint64_t> words = {0xA000000000000004ULL, 2, 1, 0x2000000000000000ULL};
    std::vector<uint64_t> out;
    const Outcome o = readWith(words, [&](OpalWordJsonReader& r) { r.readU64Array(out); });
    EXPECT_STREQ(o.className, "OpalErrorTypeMismatch");
    EXPECT_EQ(o.position, 0u);
}

TEST(WordJsonReader, StringArrays) {
    const std::vector<uint64_t> words = {0xA000000000000004ULL, 2, 0x2000000000006101ULL,
                                         0x2000000000000000ULL};
    std::vector<std::string> out;
    EXPECT_EQ(readWith(words, [&](OpalWordJsonReader& r) { r.readStringArray(out); }).message, "(accepted)");
    EXPECT_EQ(out, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(readWith({0xA000000000000003ULL, 1, 5}, [&](OpalWordJsonReader& r) { r.readStringArray(out); })
                  .message,
              "Value is not a string.");
    EXPECT_EQ(readWith({5}, [&](OpalWordJsonReader& r) { r.readStringArray(out); }).message,
              "Expected array.");
}

TEST(WordJsonReader, ReadValue) {
    OpalValue v;
    // Null must have its low bits clear, and 0xC5 is not a top byte that starts a value, so both
    // words are refused.
    EXPECT_EQ(readWith({0xCD00000000000001ULL}, [&](OpalWordJsonReader& r) { r.readValue(v); }).message,
              "Got non-Null value when expecting Null.");
    EXPECT_EQ(readWith({0xC500000000000000ULL}, [&](OpalWordJsonReader& r) { r.readValue(v); }).message,
              "Invalid MSB8 in uint64_t 0xC500000000000000.");

    const std::vector<uint64_t> u8a = {0xB000000000000006ULL, 1,   kU8aKey, 0x8000000000000002ULL,
                                       0xCB00000000000001ULL, 0xAB};
    readWith(u8a, [&](OpalWordJsonReader& r) { r.readValue(v); });
    EXPECT_EQ(v.getType(), OpalValue::ByteArray);
    EXPECT_EQ(v.getAsByteArray(SIZE_MAX), std::vector<uint8_t>{0xAB});

    std::vector<uint64_t> lookAlike = u8a;
    // The inner array now claims three words where the object has room for two, so it no longer
    // matches the byte array pattern. The reader falls back to a plain object, takes all six words
    // by the object's own length, and keeps them as they came.
    lookAlike[3] = 0x8000000000000003ULL;
    const Outcome o = readWith(lookAlike, [&](OpalWordJsonReader& r) { r.readValue(v); });
    EXPECT_EQ(o.position, 6u);
    EXPECT_EQ(v.getType(), OpalValue::Object);
    size_t count = 0;
    const uint64_t* held = v.getWordJsonDataForObjectOrArray(count);
    EXPECT_EQ(std::vector<uint64_t>(held, held + count), lookAlike);

    // The length 3 includes the header word, so the message is the first three words, 24 bytes,
    // and the 42 after them is not part of it.
    const std::vector<uint64_t> message = {0xE020000000000003ULL, 0, 0, 42};
    readWith(message, [&](OpalWordJsonReader& r) { r.readValue(v); });
    EXPECT_EQ(v.getType(), OpalValue::Message);
    EXPECT_EQ(v.getPayload().size(), 24u);
}

TEST(WordJsonReader, SkipRawAndValueAt) {
    const std::vector<uint64_t> words = {0xC000000000000000ULL, 1ULL << 62, 0x8000000000000003ULL, 1, 2};
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    OpalValue v;
    reader.readValueAt(v);
    EXPECT_EQ(v.getAsU64(), 1ULL << 62);
    EXPECT_EQ(reader.getPosition(), words.data());
    reader.skipValue();
    EXPECT_EQ(reader.getPosition(), words.data() + 2);
    EXPECT_EQ(readWith(words,
                       [](OpalWordJsonReader& r) {
                           r.skipValue();
                           r.readRawValue();
                       })
                  .message,
              "Out of data.");
    try {
        // Unlike a refused read, a refused skip moves: the reader stands at the end afterwards, so
        // the cut value cannot be tried again from the position.
        reader.skipValue();
        ADD_FAILURE();
    } catch (const OpalErrorWordJsonEncodingError& e) {
        EXPECT_EQ(e.getMessage(), "Out of data.");
    }
    EXPECT_TRUE(reader.atEnd());

    OpalWordJsonReader empty(words.data(), words.data());
    EXPECT_THROW(empty.readValueAt(v), OpalErrorWordJsonEncodingError);

    const std::vector<uint64_t> two = {7, 0xCF00000000000000ULL};
    OpalWordJsonReader pair(two.data(), two.data() + 2);
    // The returned reader covers the one value and no more: 7 is one word, although two are left
    // in pair, which itself does not move.
    const OpalWordJsonReader raw = pair.readRawValue();
    EXPECT_EQ(raw.remaining(), 1u);
    EXPECT_EQ(pair.getPosition(), two.data());
}

TEST(WordJsonReader, InitFromValue) {
    OpalValue object;
    const uint64_t words[] = {0xB000000000000002ULL, 0};
    object.setWordJsonDataForObjectOrArray(words, 2);
    OpalWordJsonReader reader;
    reader.init(object);
    EXPECT_EQ(reader.remaining(), 2u);
    try {
        reader.init(OpalValue::fromU64(1));
        ADD_FAILURE();
    } catch (const OpalInternalError& e) {
        EXPECT_EQ(
            e.getMessage(),
            "OpalWordJsonReader::init(OpalValue&) called for type other than array, object or message.");
    }
}

// Strings and values are read into targets that already hold something: a
// text of the same length is overwritten in place, any other replaced, and a
// number leaves no text behind.
TEST(WordJsonReader, ReusedTargetsAreReplacedWhole) {
    const uint64_t abc = 0x2000000063626103ULL;    // "abc"
    const uint64_t xyz = 0x200000007A797803ULL;    // "xyz"
    const uint64_t eight = 0x6867666564636208ULL;  // "bcdefgh", with "i" in the next word
    const std::vector<uint64_t> words = {
        abc, xyz, eight, 0x69, 7, 0xC000000000000000ULL, 0x1234567890ABCDEFULL, abc};
    // Empty, shorter, of equal length and longer than "abc", so growing, overwriting and shrinking
    // are all covered.
    for (const char* before : {"", "ab", "abc", "a longer text than any here"}) {
        SCOPED_TRACE(before);
        OpalWordJsonReader reader(words.data(), words.data() + words.size());
        std::string s = before;
        reader.readString(s, true);
        EXPECT_EQ(s, "abc");
        reader.readString(s);
        EXPECT_EQ(s, "xyz");
        reader.readString(s);
        EXPECT_EQ(s, "bcdefghi");
        EXPECT_EQ(reader.getPosition(), words.data() + 4);

        OpalValue v = OpalValue::fromString(before);
        reader.readValue(v);
        EXPECT_EQ(v.getType(), OpalValue::NumberU64);
        EXPECT_EQ(v.getAsU64(), 7u);
        EXPECT_TRUE(v.getPayload().empty());
        v = OpalValue::fromString(before);
        reader.readValue(v);
        EXPECT_EQ(v.getAsU64(), 0x1234567890ABCDEFULL);
        EXPECT_TRUE(v.getPayload().empty());
        v = OpalValue::fromString(before);
        reader.readValue(v);
        EXPECT_EQ(v.getType(), OpalValue::String);
        EXPECT_EQ(v.getAsString(), "abc");
        EXPECT_TRUE(reader.atEnd());
    }
    // A two-word number cut by the end is the end error, the position kept.
    OpalValue v;
    const Outcome cut = readWith({0xC000000000000000ULL}, [&](OpalWordJsonReader& r) { r.readValue(v); });
    EXPECT_EQ(cut.message, "Out of data.");
    EXPECT_EQ(cut.position, 0u);
}
