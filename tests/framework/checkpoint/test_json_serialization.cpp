/*
 * Drives cp::JSONSerialization in its three modes through the same kind of calls: SAVE builds a
 * JSON tree, RESTORE reads variables back from one, and COMPARE checks variables against one and
 * reports differences to a callback. Between saving and reading, some tests send the tree through
 * text, as a checkpoint stream would. Misuse and values that do not fit end in a
 * SerializationException with a fixed text, while a mere difference is only a message and the
 * comparison goes on. Calls must nest: what start_object or start_array opens is closed by the
 * matching end call under the same name.
 */
#include <cfloat>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/checkpoint/checkpoint_stream_header.h"
#include "framework/checkpoint/json_serialization.h"
#include "framework/json/json_writer.h"
#include "tests/framework/checkpoint/checkpoint_test_support.h"
#include "tests/framework/json/json_test_support.h"

using checkpoint_test::ValueTypes;
using loom::JSONValue;

namespace {

// Copies each text into a string of its own, so the messages can be checked in order once the
// serializer is done.
struct Recorder : cp::SerializationInterface::Callback {
    std::vector<std::string> messages;
    void reportMessage(const char* text) override { messages.emplace_back(text); }
};

// Puts each integer at an end of its range, where a detour through a narrower type or one of the
// other signedness would change it.
ValueTypes extremes() {
    ValueTypes s;
    s.u8 = 255;
    s.u16 = 65535;
    s.u32 = 4294967295u;
    s.u64 = ~uint64_t{0};
    s.s8 = -128;
    s.s16 = -32768;
    s.s32 = INT32_MIN;
    s.s64 = INT64_MIN;
    s.d = 0.1;
    s.b = true;
    // The length is given because the text holds a NUL: five bytes, namely q, a quote, a
    // backslash, NUL and 0xFF. They exercise escaping and a byte that is not valid UTF-8 by
    // itself.
    s.text = std::string("q\"\\\0\xFF", 5);
    return s;
}

// The saved state as a checkpoint stream's text, read back.
JSONValue throughText(const JSONValue& saved) {
    std::ostringstream text;
    loom::JSONCheckpointWriter(false, true).write(text, saved);
    const auto back = json_test::readString(text.str());
    EXPECT_TRUE(back.ok) << back.errorText;
    return back.value;
}

TEST(JSONSerializationTest, SaveAndRestoreThroughTextKeepEveryValue) {
    // 2.0 is saved as an integer and must still come back as a double; the 21-digit number is
    // whole too, but exceeds the largest uint64_t, 18446744073709551615. 0.1 and 1/3 have no exact
    // binary form, so too few digits in the text would change them.
    for (double d : {0.1, 1.0 / 3.0, -DBL_MAX, 2.0, 1e300, -0.0, 111111111111111111111.0}) {
        ValueTypes saved = extremes();
        saved.d = d;
        cp::JSONSerialization<cp::SAVE> save(nullptr);
        saved.describe(save);

        ValueTypes restored;
        cp::JSONSerialization<cp::RESTORE> restore(nullptr, throughText(save.root()));
        restored.describe(restore);
        EXPECT_TRUE(restored == saved) << d;

        Recorder recorder;
        cp::JSONSerialization<cp::COMPARE> compare(&recorder, throughText(save.root()));
        saved.describe(compare);
        EXPECT_TRUE(compare.isConsistent()) << d;
        EXPECT_TRUE(recorder.messages.empty());
    }
}

TEST(JSONSerializationTest, IsSavingAndConsistency) {
    cp::JSONSerialization<cp::SAVE> save(nullptr);
    cp::JSONSerialization<cp::RESTORE> restore(nullptr, JSONValue::makeObject());
    cp::JSONSerialization<cp::COMPARE> compare(nullptr, JSONValue::makeObject());
    EXPECT_TRUE(save.isSaving());
    EXPECT_FALSE(restore.isSaving());
    // A comparison counts as saving, so code that branches on isSaving() supplies its values as it
    // would for a save.
    EXPECT_TRUE(compare.isSaving());
    EXPECT_TRUE(compare.isConsistent());
    EXPECT_FALSE(save.isConsistent());
    // Consistency needs something to compare with: a save, or a comparison made without a saved
    // tree, answers false.
    EXPECT_FALSE(cp::JSONSerialization<cp::COMPARE>(nullptr).isConsistent());
    compare.reportMessage("nobody listens");
}

TEST(JSONSerializationTest, SaveBuildsObjectsAndArrays) {
    cp::JSONSerialization<cp::SAVE> save(nullptr);
    uint64_t count = 99;
    save.start_array("list", &count);
    for (uint32_t v : {1u, 2u, 3u}) save.field(nullptr, &v);
    save.start_object(nullptr);
    save.end_object(nullptr);
    save.end_array("list");
    double two = 2.0;
    save.field("two", &two);
    // A save neither trusts nor changes the caller's count; the array's length, 4 here, comes from
    // the elements added.
    EXPECT_EQ(count, 99u);
    const JSONValue& list = save.root().get("list");
    ASSERT_EQ(list.arraySize(), 4u);
    EXPECT_EQ(list.at(2).getType(), JSONValue::UnsignedInteger);
    EXPECT_EQ(list.at(2).getU32(), 3u);
    EXPECT_EQ(list.at(3).getType(), JSONValue::Object);
    // A double with a whole value is stored as an integer, so reading must accept an integer where
    // a double is asked for.
    EXPECT_EQ(save.root().get("two").getType(), JSONValue::UnsignedInteger);
}

using Steps = std::function<void(cp::SerializationInterface&)>;

// The steps take the interface and not a certain mode, so one case can run on several serializers.
// They run until one of them throws; the test sees the text, not which step it was.
struct RefusalCase {
    const char* label;
    JSONValue saved;  // Null for a save
    Steps steps;
    std::string message;
};

// Shared by the lambdas, which can use a global without capturing it. Restore cases write to it:
// the one with unconsumed elements leaves 2 here, so no case may count on the 5.
uint32_t g_value = 5;
bool g_flag = false;

JSONValue parse(const char* text) {
    const auto r = json_test::readString(text);
    EXPECT_TRUE(r.ok) << text;
    return r.value;
}

std::vector<RefusalCase> refusalCases() {
    const char* lists = "{\"list\":[1,2,3],\"obj\":{\"a\":{},\"b\":{}},\"arr\":[{}]}";
    return {
        {"field twice",
         {},
         [](auto& s) {
             s.field("a", &g_value);
             s.field("a", &g_value);
         },
         "field \"a\" already exists"},
        {"member after field",
         {},
         [](auto& s) {
             // The same clash reads "member" here and "field" in the case before, because the text
             // depends on the call that meets it.
             s.field("a", &g_value);
             s.start_object("a");
         },
         "member \"a\" already exists"},
        {"array twice",
         {},
         [](auto& s) {
             // Closing the array does not free its name: the key stays in the parent object.
             s.start_array("a", nullptr);
             s.end_array("a");
             s.start_array("a", nullptr);
         },
         "member \"a\" already exists"},
        {"named field in array",
         {},
         [](auto& s) {
             s.start_array("l", nullptr);
             s.field("x", &g_flag);
         },
         "field(\"x\", ...) current container is an array, so cannot have named members"},
        {"unnamed field in object",
         {},
         [](auto& s) { s.field(nullptr, &g_value); },
         "field(...) current container is an object, so members must be named"},
        {"named object in array",
         {},
         [](auto& s) {
             s.start_array("l", nullptr);
             s.start_object("x");
         },
         "start_object(\"x\") current container is an array, so cannot have named members"},
        {"unnamed object in object",
         {},
         [](auto& s) { s.start_object(nullptr); },
         "start_object() current container is an object, so members must be named"},
        {"named array in array",
         {},
         [](auto& s) {
             s.start_array("l", nullptr);
             s.start_array("x", nullptr);
         },
         "start_array(\"x\") current container is an array, so cannot have named members"},
        {"unnamed array in object",
         {},
         [](auto& s) { s.start_array(nullptr, nullptr); },
         "start_array() current container is an object, so members must be named"},
        {"end_object of an array",
         {},
         [](auto& s) {
             s.start_array("l", nullptr);
             s.end_object("l");
         },
         "end_object(\"l\") current item is an array not an object"},
        {"end_array of an object",
         {},
         [](auto& s) {
             s.start_object("o");
             s.end_array("o");
         },
         "end_array(\"o\") current item is an object not an array"},
        {"end_object wrong name",
         {},
         [](auto& s) {
             // The name is looked up in the parent, here the root with the single key "a", so an
             // unknown name fails as a missing key. The restore case with "obj" covers a name that
             // exists but is the wrong one.
             s.start_object("a");
             s.end_object("b");
         },
         "JSON object has no key \"b\""},
        {"end_object unnamed in object",
         {},
         [](auto& s) {
             s.start_object("a");
             s.end_object(nullptr);
         },
         "end_object() current container is an object, so members must be named"},
        {"end_array unnamed in object",
         {},
         [](auto& s) {
             s.start_array("a", nullptr);
             s.end_array(nullptr);
         },
         "end_array() current container is an object, so members must be named"},
        {"end_object named in array",
         {},
         [](auto& s) {
             s.start_array("l", nullptr);
             s.start_object(nullptr);
             s.end_object("x");
         },
         "end_object(\"x\") current container is an array, so cannot have named members"},
        {"end_array named in array",
         {},
         [](auto& s) {
             s.start_array("l", nullptr);
             s.start_array(nullptr, nullptr);
             s.end_array("x");
         },
         "end_array(\"x\") current container is an array, so cannot have named members"},
        {"end with nothing open",
         {},
         [](auto& s) { s.end_object("a"); },
         "end_object(\"a\") called with no open object"},
        {"restore: other member's name", parse(lists),
         [](auto& s) {
             // Both "a" and "b" exist in "obj", so the lookup succeeds and the refusal comes from
             // matching the found member against the open one.
             s.start_object("obj");
             s.start_object("a");
             s.end_object("b");
         },
         "end_object(\"b\") does not match current object"},
        {"restore: array name mismatch", parse("{\"l\":[],\"m\":[]}"),
         [](auto& s) {
             s.start_array("l", nullptr);
             s.end_array("m");
         },
         "end_array(\"m\") does not match current array"},
        {"restore: unconsumed elements", parse(lists),
         [](auto& s) {
             // Inside an array the name "ignored" plays no part when reading. The two fields take
             // the elements 1 and 2, the third is left over, and so end_array refuses.
             s.start_array("list", nullptr);
             s.field("ignored", &g_value);
             s.field(nullptr, &g_value);
             s.end_array("list");
         },
         "end_array(\"list\") called before all elements were consumed. 2items consumed but array has 3 "
         "elements"},
        {"restore: unconsumed, unnamed", parse("[1]"), [](auto& s) { s.end_array(nullptr); },
         "end_array(\"\") called before all elements were consumed. 0items consumed but array has 1 "
         "elements"},
        {"restore: array past its end", parse(lists),
         [](auto& s) {
             // The only element, index 0, goes to the first object; the second start asks for
             // index 1 in an array of size 1.
             s.start_array("arr", nullptr);
             s.start_object(nullptr);
             s.end_object(nullptr);
             s.start_object(nullptr);
         },
         "JSON array index out of range (index 1 but array size 1)"},
        {"restore: missing member", parse(lists), [](auto& s) { s.field("missing", &g_value); },
         "JSON object has no key \"missing\""},
        {"restore: field of a scalar", parse(lists),
         [](auto& s) {
             s.start_array("list", nullptr);
             s.start_object(nullptr);
             s.field("x", &g_value);
         },
         "tried to access value of type integer as object"},
        {"restore: unnamed in object", parse(lists), [](auto& s) { s.field(nullptr, &g_value); },
         "field(...) current container is an object, so members must be named"},
        {"restore: end_array of an object", parse(lists),
         [](auto& s) {
             // A restore can enter an object as if it were an array, leaving the count alone; the
             // mistake comes to light in end_array, which needs the size of a real array.
             uint64_t n = 7;
             s.start_array("obj", &n);
             s.end_array("obj");
         },
         "tried to access value of type object as array"},
        {"restore: float into integer", parse("{\"f\":2.5}"), [](auto& s) { s.field("f", &g_value); },
         "tried to access value of type floating point as integer"},
        {"restore: u64 max into int64", parse("{\"v\":18446744073709551615}"),
         [](auto& s) {
             int64_t v = 0;
             s.field("v", &v);
         },
         "Value 18446744073709551615 is too large for int64"},
        {"restore: 300 into uint8", parse("{\"v\":300}"),
         [](auto& s) {
             // A comparison throws here as well: 300 exceeds the maximum of 255, and a saved
             // number that does not fit the variable's type is an error, not a difference to
             // report.
             uint8_t v = 0;
             s.field("v", &v);
         },
         "Value 300 is too large for uint8"},
        {"restore: -1 into uint16", parse("{\"v\":-1}"),
         [](auto& s) {
             uint16_t v = 0;
             s.field("v", &v);
         },
         "Value -1 is too small for uint16"},
    };
}

TEST(JSONSerializationTest, RefusalsThrowWithTheirTexts) {
    for (const auto& c : refusalCases()) {
        std::vector<std::unique_ptr<cp::SerializationInterface>> serializers;
        if (c.saved.getType() == JSONValue::Null) {
            serializers.push_back(std::make_unique<cp::JSONSerialization<cp::SAVE>>(nullptr));
        } else {
            serializers.push_back(std::make_unique<cp::JSONSerialization<cp::RESTORE>>(nullptr, c.saved));
            serializers.push_back(std::make_unique<cp::JSONSerialization<cp::COMPARE>>(nullptr, c.saved));
        }
        // Each case has fresh serializers, since a throw may leave one with containers still open.
        for (auto& s : serializers) {
            try {
                c.steps(*s);
                ADD_FAILURE() << c.label << ": not refused";
            } catch (const JSONValue::SerializationException& e) {
                EXPECT_EQ(e.what(), c.message) << c.label;
            }
        }
    }
}

TEST(JSONSerializationTest, RefusedSaveKeepsTheFirstValue) {
    cp::JSONSerialization<cp::SAVE> save(nullptr);
    uint32_t first = 1, second = 2;
    save.field("a", &first);
    EXPECT_THROW(save.field("a", &second), JSONValue::SerializationException);
    EXPECT_EQ(save.root().get("a").getU32(), 1u);
}

TEST(JSONSerializationTest, RestoreLeavesTheVariableOnFailureAndCountsArrays) {
    cp::JSONSerialization<cp::RESTORE> restore(nullptr, parse("{\"v\":300,\"list\":[7,8,9],\"o\":{}}"));
    uint8_t small = 42;
    EXPECT_THROW(restore.field("v", &small), JSONValue::Overflow);
    // The range is checked before the variable is written; a plain cast of 300 would have left 44.
    EXPECT_EQ(small, 42);
    uint64_t count = 0;
    restore.start_array("list", &count);
    EXPECT_EQ(count, 3u);
    uint32_t values[3] = {};
    // Position alone picks the element: the three calls read 7, 8 and 9, although they all give
    // the same name.
    for (uint32_t& v : values) restore.field("names are ignored", &v);
    restore.end_array("list");
    EXPECT_EQ(values[2], 9u);
    count = 5;
    // Entering an object as an array is not refused at this point, but only a real array sets the
    // count.
    restore.start_array("o", &count);
    EXPECT_EQ(count, 5u);
}

// Values that agree, such as "s" and regions[0].size, give no message, and a difference does not
// stop the pass. The path in a message follows the containers open at that moment, with names
// joined by dots and array positions, counted from 0, in brackets.
TEST(JSONSerializationTest, CompareReportsEveryDifferenceWithItsPath) {
    Recorder recorder;
    cp::JSONSerialization<cp::COMPARE> compare(
        &recorder,
        parse("{\"x\":5,\"flag\":true,\"d\":0.5,\"s\":\"ab\",\"regions\":[{\"size\":1},{\"size\":2}],"
              "\"a\":{\"b\":{\"c\":-3}},\"version\":[11,22,37]}"));
    uint16_t x = 7;
    bool flag = false;
    double d = 0.25;
    std::string s = "ab";
    compare.field("x", &x);
    compare.field("flag", &flag);
    compare.field("d", &d);
    compare.field("s", &s);
    compare.start_array("regions", nullptr);
    for (uint32_t size : {1u, 3u}) {
        compare.start_object(nullptr);
        compare.field("size", &size);
        compare.end_object(nullptr);
    }
    compare.end_array("regions");
    compare.start_object("a");
    compare.start_object("b");
    int8_t c = -4;
    compare.field("c", &c);
    compare.end_object("b");
    compare.end_object("a");
    compare.start_array("version", nullptr);
    for (uint32_t number : {11u, 22u, 38u}) compare.field(nullptr, &number);
    compare.end_array("version");
    EXPECT_FALSE(compare.isConsistent());
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{
                                     "x is inconsistent: Expected 5, found 7",
                                     "flag is inconsistent: Expected 1, found 0",
                                     "d is inconsistent: Expected 0.5, found 0.25",
                                     "regions[1].size is inconsistent: Expected 2, found 3",
                                     "a.b.c is inconsistent: Expected -3, found -4",
                                     "version[2] is inconsistent: Expected 37, found 38",
                                 }));
}

// The component is put in quotes, while version goes in as raw JSON text, so a case can pass an
// array of any length.
std::string headerText(const char* component, const char* version) {
    return std::string("{\"component\":\"") + component + "\",\"version\":" + version +
           ",\"preconditions\":{}}";
}

TEST(JSONSerializationTest, StreamHeaderIsWrittenAndChecked) {
    cp::JSONSerialization<cp::SAVE> save(nullptr);
    // The header goes into the same root object that the component's own fields join afterwards. A
    // null callback for the preconditions still leaves an empty object, which a later read
    // requires.
    cp::serializeStreamHeader(save, "ram", nullptr);
    uint32_t x = 1;
    save.field("x", &x);
    std::ostringstream text;
    loom::JSONCheckpointWriter(false, true).write(text, save.root());
    EXPECT_EQ(text.str(),
              "{\n"
              "    \"component\" : \"ram\",\n"
              "    \"version\" : [11, 22, 38],\n"
              "    \"preconditions\" : {\n"
              "    },\n"
              "    \"x\" : 1\n"
              "}");

    // A null error means that the header must be read to its end without a throw.
    struct HeaderCase {
        std::string saved;
        std::vector<std::string> messages;
        const char* error;
    };
    // A different version number is a reported difference, 37 against 38, while a fourth number is
    // a throw, because the header reads three and then closes the array.
    const std::vector<HeaderCase> cases = {
        {headerText("ram", "[11,22,38]"), {}, nullptr},
        {headerText("ram", "[11,22,37]"), {"version[2] is inconsistent: Expected 37, found 38"}, nullptr},
        {headerText("rom", "[11,22,38]"), {"component is inconsistent: Expected rom, found ram"}, nullptr},
        {headerText("ram", "[11,22,38,1]"),
         {},
         "end_array(\"version\") called before all elements were consumed. 3items consumed but array has 4 "
         "elements"},
        {"{\"component\":\"ram\",\"version\":[11,22,38]}", {}, "JSON object has no key \"preconditions\""},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        cp::JSONSerialization<cp::COMPARE> compare(&recorder, parse(c.saved.c_str()));
        try {
            cp::serializeStreamHeader(compare, "ram", nullptr);
            EXPECT_EQ(c.error, nullptr) << c.saved;
            EXPECT_EQ(compare.isConsistent(), c.messages.empty()) << c.saved;
        } catch (const JSONValue::SerializationException& e) {
            // EXPECT_STREQ accepts a null pointer, so a throw in a case that expects none is an
            // ordinary test failure.
            EXPECT_STREQ(e.what(), c.error) << c.saved;
        }
        EXPECT_EQ(recorder.messages, c.messages) << c.saved;
    }
}

TEST(JSONSerializationTest, StreamHeaderCarriesPreconditions) {
    uint32_t level = 3;
    // One callback serves saving and comparing. It holds level by reference, so the change to 4
    // further down is what the comparison finds against the saved 3.
    const auto preconditions = [&](cp::SerializationInterface& s) { s.field("level", &level); };
    cp::JSONSerialization<cp::SAVE> save(nullptr);
    cp::serializeStreamHeader(save, "c", preconditions);
    EXPECT_EQ(save.root().get("preconditions").get("level").getU32(), 3u);

    Recorder recorder;
    level = 4;
    cp::JSONSerialization<cp::COMPARE> compare(&recorder, save.root());
    cp::serializeStreamHeader(compare, "c", preconditions);
    EXPECT_EQ(recorder.messages,
              std::vector<std::string>{"preconditions.level is inconsistent: Expected 3, found 4"});
}

}  // namespace
