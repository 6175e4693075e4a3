/*
 * Tests how the word reader opens arrays, objects, requests and responses, and how it treats
 * lengths and counts that do not fit. Opening a container narrows the reader to the container's
 * own words; once the container reader goes out of scope, the shared reader stands at the
 * container's end and has its former end back. That is why several tests put the opened reader in
 * its own block before they check the position. Inputs are mostly hand-built words, and refusals
 * are compared by message and often by class name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

using namespace opal::r0main;

namespace {

constexpr OpalPreEncodedKey kA("a");
constexpr OpalPreEncodedKey kB("b");
constexpr OpalPreEncodedKey kC("c");
constexpr OpalPreEncodedKey kInstId("instId");
constexpr OpalPreEncodedKey kLongKey("fieldWithLongName");  // three words
// A one-character name as a word: the top byte 0x20 marks a string, the low byte is the length 1,
// and the byte above it is 'a' (0x61).
constexpr uint64_t kWordA = 0x2000000000006101ULL;
constexpr uint64_t kWordB = 0x2000000000006201ULL;

struct Refusal {
    std::string className;
    std::string message;
};

// Catches the common base class, so a table can tell an encoding error from a type mismatch by the
// class name. An empty class name means that nothing was thrown.
Refusal refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const OpalErrorException& e) {
        return {e.getClassName(), e.getMessage()};
    }
    return {"", "(accepted)"};
}

// {"a": 1, "b": "x", "fieldWithLongName": true} as the writer makes it.
std::vector<uint64_t> sampleObject() {
    OpalWordJsonWriter writer;
    OpalWordJsonObjectWriter object = writer.beginObject();
    object.addU64(kA, 1);
    object.addString(kB, "x");
    object.addBool(kLongKey, true);
    // Closed before the copy, since the words are taken while the object writer is still in scope.
    // The result is 10 words: header, count, 2 for "a", 2 for "b" and 4 for the long name with its
    // Boolean.
    object.close();
    return std::vector<uint64_t>(writer.data(), writer.data() + writer.size());
}

}  // namespace

TEST(WordJsonContainers, OpeningChecksInOrder) {
    struct Case {
        std::vector<uint64_t> words;
        bool array;
        const char* className;
        const char* message;
    };
    const char* kEnc = "OpalErrorWordJsonEncodingError";
    const char* kType = "OpalErrorTypeMismatch";
    // A wrong type digit is a type mismatch, while a bad length is an encoding error. The length
    // includes the digit right below the type digit, so 0xB100000000000002 is a huge object and
    // not one of 2 words. A length under 2 cannot hold header and count and is malformed.
    const Case cases[] = {
        {{}, false, kEnc, "Out of data."},
        {{0xA000000000000002ULL, 0}, false, kType, "Expected object."},
        {{0xB000000000000002ULL}, false, kEnc, "Out of data."},
        {{0xB000000000000003ULL, 0}, false, kEnc, "Object length exceeds data length."},
        {{0xB000000000000001ULL, 0}, false, kEnc, "Malformatted object."},
        {{0xB100000000000002ULL, 0}, false, kEnc, "Object length exceeds data length."},
        {{0xBF00000000000002ULL, 0}, false, kEnc, "Object length exceeds data length."},
        {{0xB000000000000002ULL, 0}, true, kType, "Expected array."},
        {{0xA000000000000003ULL, 0}, true, kEnc, "Array length exceeds data length."},
        {{0xA000000000000000ULL, 0}, true, kEnc, "Malformatted array."},
        {{0xA100000000000002ULL, 0}, true, kEnc, "Array length exceeds data length."},
    };
    for (const Case& c : cases) {
        OpalWordJsonReader reader(c.words.data(), c.words.data() + c.words.size());
        const Refusal r = refusalOf([&] {
            if (c.array) {
                reader.beginArray();
            } else {
                reader.beginObject();
            }
        });
        EXPECT_EQ(r.className, c.className) << c.message;
        EXPECT_EQ(r.message, c.message);
        // A refused opening must not use up words, so the caller still sees the header.
        EXPECT_EQ(reader.getPosition(), c.words.data());
    }
}

TEST(WordJsonContainers, ArrayClaimingMoreElementsThanWordsIsRefused) {
    // Three words claiming 2^60 - 1 elements, and an array whose count runs
    // into the value after it.
    const std::vector<uint64_t> huge = {0xA000000000000003ULL, 0x0FFFFFFFFFFFFFFFULL, 1};
    // A total of 3 leaves one word for elements after header and count, so the count of 2 cannot
    // be met inside the array, although the buffer has words left.
    const std::vector<uint64_t> overrun = {0xA000000000000003ULL, 2, 1, 2, 3};
    for (const auto* words : {&huge, &overrun}) {
        OpalWordJsonReader reader(words->data(), words->data() + words->size());
        std::vector<uint64_t> out;
        const Refusal r = refusalOf([&] { reader.readU64Array(out); });
        EXPECT_EQ(r.className, "OpalErrorWordJsonEncodingError");
        EXPECT_EQ(r.message, "Malformatted array.");
        EXPECT_TRUE(out.empty());
        std::vector<std::string> names;
        // The same message from a second read shows that the first refusal left the reader on the
        // array header; one word further it would not find an array.
        EXPECT_EQ(refusalOf([&] { reader.readStringArray(names); }).message, "Malformatted array.");
    }
}

TEST(WordJsonContainers, ElementReadsStopAtTheArraysEnd) {
    // The array's last element claims two words; the word after the array is
    // not read as its second word.
    const std::vector<uint64_t> words = {0xA000000000000003ULL, 1, 0xC000000000000000ULL, 42};
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    std::vector<uint64_t> out;
    // The array covers words 0 to 2, and its element at word 2 needs word 3 as well, which lies
    // outside.
    EXPECT_EQ(refusalOf([&] { reader.readU64Array(out); }).message, "Out of data.");
    // After the refusal the reader stands behind the array with its full range back, so 42 can
    // still be read as the next value.
    EXPECT_EQ(reader.getPosition(), words.data() + 3);
    EXPECT_EQ(reader.getEnd(), words.data() + 4);
}

TEST(WordJsonContainers, FindMemberInAnyOrder) {
    const std::vector<uint64_t> words = sampleObject();
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    {
        OpalWordJsonObjectReader object = reader.beginObject();
        EXPECT_EQ(object.getMemberCount(), 3u);
        bool flag = false;
        bool present = false;
        // The last member is asked for first: a search does not depend on where the previous one
        // stopped.
        object.getOptionalBool(kLongKey, flag, present, false);
        EXPECT_TRUE(flag && present);
        uint64_t a = 0;
        object.getMandatoryU64(kA, a);
        EXPECT_EQ(a, 1u);
        std::string b;
        object.getMandatoryString(kB, b);
        EXPECT_EQ(b, "x");
        // An absent name leaves the reader at the object's end, not on a value that could be read
        // by mistake.
        EXPECT_FALSE(object.findMember(kC));
        EXPECT_EQ(reader.getPosition(), object.getEnd());
        uint64_t c = 0;
        object.getOptionalU64(kC, c, present, 99);
        EXPECT_EQ(c, 99u);
        EXPECT_FALSE(present);
    }
    EXPECT_TRUE(reader.atEnd());
}

TEST(WordJsonContainers, GettersNameTheMember) {
    const std::vector<uint64_t> words = sampleObject();
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    OpalWordJsonObjectReader object = reader.beginObject();
    uint64_t number = 0;
    // The getter adds the member's name to the data of a failed conversion, so the caller learns
    // which member was wrong. ADD_FAILURE is reached only if nothing was thrown.
    try {
        object.getMandatoryU64(kB, number);
        ADD_FAILURE();
    } catch (const OpalErrorTypeMismatch& e) {
        EXPECT_EQ(e.getMessage(), "Cannot convert non-numeric type to Number.");
        EXPECT_EQ(e.getData(), "{name:\"b\"}");
    }
    try {
        object.getMandatoryU64(kC, number);
        ADD_FAILURE();
    } catch (const OpalErrorUnknownMember& e) {
        EXPECT_EQ(e.getData(), "{name:\"c\"}");
    }
    bool present = true;
    std::map<std::string, OpalValue> map;
    try {
        object.getOptionalMap(kA, map, present, {});
        ADD_FAILURE();
    } catch (const OpalErrorTypeMismatch& e) {
        EXPECT_EQ(e.getMessage(), "Expected object.");
        EXPECT_EQ(e.getData(), "{name:\"a\"}");
    }
}

TEST(WordJsonContainers, FindMemberRefusesACutObject) {
    // The value of "b" claims two words but the object ends after one.
    const std::vector<uint64_t> words = {0xB000000000000006ULL, 2, kWordA, 1, kWordB, 0xC000000000000000ULL};
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    OpalWordJsonObjectReader object = reader.beginObject();
    // To look further, the search has to skip the value of "b", whose second word would be word 6,
    // already the object's end.
    EXPECT_EQ(refusalOf([&] { object.findMember(kC); }).message, "Out of data.");
}

TEST(WordJsonContainers, FindMemberSkipsArraysAndObjectsByTheirSize) {
    // The search for "b" passes "a", whose value is a container; an Array or
    // Object claiming 0 words, or more than the object holds, is refused.
    constexpr uint64_t kWordC = 0x2000000000006301ULL;
    struct Case {
        const char* label;
        std::vector<uint64_t> words;
        bool found;
        const char* error;  // null: none
    };
    // In the first case the value of "a" is words 3 to 5, so the skip lands on "b" at word 6. In
    // the second the nested object takes words 3 to 6 and the search resumes at word 7, without
    // matching names inside it. An array of 0 words would leave the skip on the same word.
    const Case cases[] = {
        {"array", {0xB000000000000008ULL, 2, kWordA, 0xA000000000000003ULL, 1, 5, kWordB, 9}, true, nullptr},
        {"object",
         {0xB000000000000009ULL, 2, kWordA, 0xB000000000000004ULL, 1, kWordC, 5, kWordB, 9},
         true,
         nullptr},
        {"object up to the end",
         {0xB000000000000005ULL, 1, kWordA, 0xB000000000000002ULL, 0},
         false,
         nullptr},
        {"array of 0 words",
         {0xB000000000000005ULL, 2, kWordA, 0xA000000000000000ULL, kWordB},
         false,
         "Malformatted array."},
        {"object past the end",
         {0xB000000000000005ULL, 1, kWordA, 0xB000000000000004ULL, 0},
         false,
         "Out of data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpalWordJsonReader reader(c.words.data(), c.words.data() + c.words.size());
        OpalWordJsonObjectReader object = reader.beginObject();
        if (c.error != nullptr) {
            EXPECT_EQ(refusalOf([&] { object.findMember(kB); }).message, c.error);
            continue;
        }
        EXPECT_EQ(object.findMember(kB), c.found);
        if (c.found) {
            uint64_t b = 0;
            // A successful search leaves the reader on the member's value, so a plain read gets
            // the 9.
            reader.readU64(b);
            EXPECT_EQ(b, 9u);
        }
        EXPECT_EQ(reader.getPosition(), c.words.data() + c.words.size());
    }
}

TEST(WordJsonContainers, FindMemberStaysInsideItsObject) {
    // An object of total 5 whose last member's value (a two-word number)
    // overruns its end, inside a longer message that holds a member "c" after
    // the object: the search must not read on past the object's end.
    const std::vector<uint64_t> words = {0xB000000000000005ULL,
                                         2,
                                         kWordA,
                                         1,
                                         kWordB,  // the object
                                         0xC000000000000000ULL,
                                         0,
                                         0x2000000000006301ULL,
                                         77};
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    {
        OpalWordJsonObjectReader object = reader.beginObject();
        EXPECT_EQ(refusalOf([&] { object.findMember(kC); }).message, "Out of data.");
        // Finding "b" succeeds because its own value is not skipped; the overrun shows when the
        // value is read.
        EXPECT_TRUE(object.findMember(kB));
        uint64_t b = 0;
        EXPECT_EQ(refusalOf([&] { reader.readU64(b); }).message, "Out of data.");
    }
    // Leaving the block puts the reader at word 5, the object's end, and gives back the range up
    // to the end of the message.
    EXPECT_EQ(reader.getPosition(), words.data() + 5);
    EXPECT_EQ(reader.getEnd(), words.data() + words.size());
}

TEST(WordJsonContainers, ReadObjectToMap) {
    const std::vector<uint64_t> twice = {0xB000000000000006ULL, 2, kWordA, 1, kWordA, 2};
    OpalWordJsonReader reader(twice.data(), twice.data() + twice.size());
    std::map<std::string, OpalValue> map = {{"stale", OpalValue()}};
    // Old entries such as "stale" are dropped, and a repeated name keeps its last value: "a" is 1,
    // then 2.
    reader.readObjectToMap(map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map["a"].getAsU64(), 2u);
    EXPECT_TRUE(reader.atEnd());

    const std::vector<uint64_t> numberName = {0xB000000000000004ULL, 1, 5, 1, 0xCD00000000000000ULL};
    OpalWordJsonReader bad(numberName.data(), numberName.data() + numberName.size());
    // The name is the number 5. After the refusal the reader is behind the object, at word 4,
    // which belongs to the next value.
    EXPECT_EQ(refusalOf([&] { bad.readObjectToMap(map); }).message, "Member name is not a string.");
    EXPECT_EQ(bad.getPosition(), numberName.data() + 4);

    // 0xCD marks Null, and a nonzero low part is refused. The error comes from the value, so its
    // data names "b".
    const std::vector<uint64_t> badNull = {0xB000000000000004ULL, 1, kWordB, 0xCD00000000000001ULL};
    OpalWordJsonReader named(badNull.data(), badNull.data() + badNull.size());
    try {
        named.readObjectToMap(map);
        ADD_FAILURE();
    } catch (const OpalErrorTypeMismatch& e) {
        EXPECT_EQ(e.getData(), "{name:\"b\"}");
    }
    EXPECT_TRUE(named.atEnd());
}

TEST(WordJsonContainers, BeginRequest) {
    // Request "m" to instance 7 with params {"instId": 7, "a": 1}.
    const std::vector<uint64_t> request = {0xE02000000000000AULL,
                                           0x100000002ULL,
                                           7,
                                           0x2000000000006D01ULL,
                                           0xB000000000000006ULL,
                                           2,
                                           0x20644974736E6906ULL,
                                           7,
                                           kWordA,
                                           1};
    OpalWordJsonReader reader(request.data(), request.data() + request.size());
    {
        OpalWordJsonRequestReader opened = reader.beginRequest();
        EXPECT_EQ(opened.getMethodName(), "m");
        EXPECT_FALSE(opened.isNotification());
        EXPECT_EQ(*opened.getRequestIdPosition(), 0x100000002ULL);
        uint64_t instId = 0;
        opened.getParams().getMandatoryU64(kInstId, instId);
        EXPECT_EQ(instId, 7u);
    }
    EXPECT_TRUE(reader.atEnd());

    struct Case {
        std::vector<uint64_t> words;
        const char* className;
        const char* message;
    };
    const char* kEnc = "OpalErrorWordJsonEncodingError";
    // In the first two rows the header says 3: three words of data are too few for a request, and
    // with four present the length itself is wrong. 0xE121 has an accepted kind digit but 21 where
    // 20 is the known version. The last row ends after the method name, so there are no params to
    // open.
    const Case cases[] = {
        {{0xE020000000000003ULL, 0, 0}, kEnc, "Out of data."},
        {{0xE020000000000003ULL, 0, 0, 0}, kEnc, "Malformatted request."},
        {{0xE220000000000005ULL, 0, 0, 0, 0}, "OpalErrorTypeMismatch", "Expected request."},
        {{0xE121000000000004ULL, 0, 0, 0x2000000000000000ULL}, kEnc, "Unrecognised JSON-RPC version"},
        {{0xE020000000000009ULL, 0, 0, 0x2000000000000000ULL}, kEnc, "Request length exceeds data length."},
        {{0xE020000000000005ULL, 0, 0, 5, 0}, "OpalErrorTypeMismatch", "Value is not a string."},
        {{0xE020000000000004ULL, 0, 0, 0x2000000000000000ULL}, kEnc, "Out of data."},
    };
    for (const Case& c : cases) {
        OpalWordJsonReader r(c.words.data(), c.words.data() + c.words.size());
        const Refusal refused = refusalOf([&] { r.beginRequest(); });
        EXPECT_EQ(refused.className, c.className) << c.message;
        EXPECT_EQ(refused.message, c.message);
        // Some rows fail after the header was accepted, on the method name or the params, and the
        // reader must have its full range back there too.
        EXPECT_EQ(r.getEnd(), c.words.data() + c.words.size());
    }
}

TEST(WordJsonContainers, BeginResponse) {
    const std::vector<uint64_t> response = {0xE220000000000005ULL, 9, 0, 0, 0xCD00000000000000ULL, 123};
    OpalWordJsonReader reader(response.data(), response.data() + response.size());
    {
        OpalWordJsonResponseReader opened = reader.beginResponse();
        // Opening steps just past the header, so the id in word 1 is the next to be read.
        EXPECT_EQ(reader.getPosition(), response.data() + 1);
        EXPECT_EQ(opened.getEnd(), response.data() + 5);
    }
    // The unread words of the response are passed over at the end of the block, and 123 stays for
    // the next read.
    EXPECT_EQ(reader.getPosition(), response.data() + 5);

    struct Case {
        std::vector<uint64_t> words;
        const char* message;
    };
    // A response needs at least 5 words: 4 words of data are too few even if the header agrees,
    // and a header saying 4 is malformed even with 5 present.
    const Case cases[] = {
        {{0xE220000000000004ULL, 0, 0, 0}, "Out of data."},
        {{0xE020000000000005ULL, 0, 0, 0, 0}, "Expected response."},
        {{0xE200000000000005ULL, 0, 0, 0, 0}, "Unrecognised JSON-RPC version"},
        {{0xE220000000000006ULL, 0, 0, 0, 0}, "Response length exceeds data length."},
        {{0xE220000000000004ULL, 0, 0, 0, 0}, "Malformatted response."},
    };
    for (const Case& c : cases) {
        OpalWordJsonReader r(c.words.data(), c.words.data() + c.words.size());
        EXPECT_EQ(refusalOf([&] { r.beginResponse(); }).message, c.message);
    }
}

TEST(WordJsonContainers, ZeroLengthHeadersCannotStallASkip) {
    // A member name and value that both claim 0 words would leave the search
    // where it is.
    const std::vector<uint64_t> words = {0xB000000000000004ULL, 1, 0xB000000000000000ULL,
                                         0xA000000000000000ULL};
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    OpalWordJsonObjectReader object = reader.beginObject();
    EXPECT_EQ(refusalOf([&] { object.findMember(kA); }).message, "Malformatted object.");

    struct Case {
        uint64_t header;
        const char* message;
    };
    const Case cases[] = {
        {0xA000000000000000ULL, "Malformatted array."},
        {0xB000000000000000ULL, "Malformatted object."},
        {0xE020000000000000ULL, "Malformatted request."},
        {0xE220000000000000ULL, "Malformatted response."},
    };
    for (const Case& c : cases) {
        OpalWordJsonReader single(&c.header, &c.header + 1);
        EXPECT_EQ(refusalOf([&] { single.skipValue(); }).message, c.message);
        // Reading right after the refused skip gives the same error, so the skip did not move the
        // reader off the header.
        OpalValue value;
        EXPECT_EQ(refusalOf([&] { single.readValue(value); }).message, c.message);
    }
}
