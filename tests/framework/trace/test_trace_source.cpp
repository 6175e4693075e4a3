/*
 * Checks how a trace source gets its fields from a function signature and the texts given in
 * describeFields. The signature decides types and sizes, while describeFields adds names,
 * descriptions and named values. Overrides made on a source beforehand take effect when
 * describeFields runs, so the tests construct, override, describe and then read the fields back by
 * index. One test also fires an event into a collector to check the bytes of a text field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <tuple>

#include "framework/trace/trace_source.h"
#include "trace_test_support.h"

namespace {

// The underlying uint32_t is what gives the field its size of 4, and the enumerators run from 0 to
// 5.
enum DmiOperation : uint32_t { kReadRead, kReadWrite, kWriteRead, kWriteWrite, kClear, kSetStorage };

class DmiTrace : public trace_source_t<void(DmiOperation, uint64_t, uint32_t, uint64_t)> {
public:
    using trace_source_t::trace_source_t;
    // The texts passed to describeSource are defaults: a name and description given to the
    // constructor stay in place.
    void describeFields() override {
        describeSource("DMI_BUS_SLAVE", "Information on DMI memory operations at slave side.");
        describeField<0>("DMI_OPERATION", TraceFieldDescription("operation")
                                              .addEnumValue(kReadRead, "CHANNEL_READ_ACCESS_READ")
                                              .addEnumValue(kReadWrite, "CHANNEL_READ_ACCESS_WRITE")
                                              .addEnumValue(kWriteRead, "CHANNEL_WRITE_ACCESS_READ")
                                              .addEnumValue(kWriteWrite, "CHANNEL_WRITE_ACCESS_WRITE")
                                              .addEnumValue(kClear, "CLEAR")
                                              .addEnumValue(kSetStorage, "SET_STORAGE"));
        describeField<1>("ADDRESS", TraceFieldDescription("address"));
        describeField<2>("SIZE", TraceFieldDescription("size"));
        describeField<3>("STORAGE", TraceFieldDescription("storage"));
    }
};

// One argument of each kind, so that the expected type codes and sizes cover flag, signed number,
// text, byte block and small unsigned number.
class MixedTrace : public trace_source_t<void(bool, int16_t, trace_fixed_length_string<12>,
                                              loom::size_and_pointer<16>, uint8_t)> {
public:
    void describeFields() override {
        describeSource("MIXED", "every kind");
        describeField<0>("FLAG", TraceFieldDescription("flag"));
        describeField<1>("DELTA", TraceFieldDescription("delta"));
        describeField<2>("NAME", TraceFieldDescription("name"));
        describeField<3>("DATA", TraceFieldDescription("data"));
        // The named values turn this uint8_t into an enumeration, type 3. Without them it is a
        // plain unsigned number, type 0.
        describeField<4>("CODE", TraceFieldDescription("code").addEnumValue(1, "a").addEnumValue(2, "b"));
    }
};

// For numbers and flags both sizes are the argument's width, such as {0, 8, 8} for uint64_t. Text
// and blocks have size 0 and just a maximum, such as {5, 0, 12}.
struct Kind {
    int32_t type;
    uint16_t size;
    uint16_t maxSize;
};

// The ASSERT leaves this helper alone, not the calling test, and keeps a missing field from being
// dereferenced.
void expectField(const QTX::v1::EventFieldType* field, const char* name, Kind kind) {
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->getName(), name);
    EXPECT_EQ(field->getType(), kind.type) << name;
    EXPECT_EQ(field->getSize(), kind.size) << name;
    EXPECT_EQ(field->getMaxSize(), kind.maxSize) << name;
}

// Copies the values in element order, so comparing the result checks their order as well as their
// names.
std::vector<std::pair<uint32_t, std::string>> enumsOf(const QTX::v1::EventFieldType* field) {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (uint32_t i = 0; i < field->getNumberOfEnumElements(); ++i)
        out.emplace_back(field->getEnumElement(i).value, field->getEnumElement(i).name);
    return out;
}

TEST(TraceSource, DescribesFieldsFromTheSignature) {
    DmiTrace dmi;
    dmi.describeFields();
    EXPECT_STREQ(dmi.getName(), "DMI_BUS_SLAVE");
    EXPECT_STREQ(dmi.getDescription(), "Information on DMI memory operations at slave side.");
    expectField(dmi.getField(0), "DMI_OPERATION", {3, 4, 4});
    EXPECT_EQ(dmi.getField(0)->getNumberOfEnumElements(), 6u);
    // Looks the name up by value, here 5, not by position.
    EXPECT_STREQ(dmi.getField(0)->getEnumName(kSetStorage), "SET_STORAGE");
    expectField(dmi.getField(1), "ADDRESS", {0, 8, 8});
    expectField(dmi.getField(2), "SIZE", {0, 4, 4});
    expectField(dmi.getField(3), "STORAGE", {0, 8, 8});

    MixedTrace mixed;
    mixed.describeFields();
    expectField(mixed.getField(0), "FLAG", {2, 1, 1});
    expectField(mixed.getField(1), "DELTA", {1, 2, 2});
    expectField(mixed.getField(2), "NAME", {5, 0, 12});
    expectField(mixed.getField(3), "DATA", {0, 0, 16});
    expectField(mixed.getField(4), "CODE", {3, 1, 1});
}

TEST(TraceSource, FiresWithTextsForFixedLengthStrings) {
    MixedTrace mixed;
    mixed.describeFields();
    trace_test::RecordCollector collector;
    // Mask 0x4 is bit 2 and selects NAME alone, so the text directly follows the class id in the
    // record.
    QTX::v1::EventClass* eventClass = mixed.getEventClass(0x4);
    collector.subscribe(eventClass);
    mixed.fire(true, -1, "name", {0, nullptr}, 2);
    ASSERT_EQ(collector.records.size(), 1u);
    // Bytes 0 and 1 are the class id, and byte 2 is the low byte of the text's length: four
    // letters and the terminator make 5. The text starts at byte 4.
    EXPECT_EQ(collector.records[0][2], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&collector.records[0][4])), "name");
}

TEST(TraceSource, KeepsNamesGivenAtConstruction) {
    DmiTrace dmi("MY_DMI", "mine");
    dmi.describeFields();
    EXPECT_STREQ(dmi.getName(), "MY_DMI");
    EXPECT_STREQ(dmi.getDescription(), "mine");
}

TEST(TraceSource, OverridesOfNamesDescriptionsAndValues) {
    struct Case {
        const char* title;
        // A plain function pointer, which works because the lambdas below capture nothing.
        void (*apply)(MixedTrace&);
        const char* name;
        const char* description;
        int32_t type;
        std::vector<std::pair<uint32_t, std::string>> enums;
    };
    const Case cases[] = {
        {"none", [](MixedTrace&) {}, "CODE", "code", 3, {{1, "a"}, {2, "b"}}},
        {"empty new name",
         [](MixedTrace& t) { t.renameField("CODE", ""); },
         "CODE",
         "code",
         3,
         {{1, "a"}, {2, "b"}}},
        {"rename only",
         [](MixedTrace& t) { t.renameField("CODE", "OP"); },
         "OP",
         "code",
         3,
         {{1, "a"}, {2, "b"}}},
        {"description",
         [](MixedTrace& t) { t.setFieldDescription("CODE", "new"); },
         "CODE",
         "new",
         3,
         {{1, "a"}, {2, "b"}}},
        {"replace with nothing", [](MixedTrace& t) { t.setEnumValues("CODE", {}); }, "CODE", "code", 0, {}},
        {"replace",
         [](MixedTrace& t) {
             // setEnumValues discards the described values 1 and 2. Given an empty set, as in the
             // case above, it leaves none and the field falls back to type 0.
             t.setEnumValues("CODE", {{9, "nine"}});
         },
         "CODE",
         "code",
         3,
         {{9, "nine"}}},
        {"merge",
         [](MixedTrace& t) {
             // addEnumValues merges by value: 1 gets the new name, 2 keeps its own and 3 is added.
             t.addEnumValues("CODE", {{1, "X"}, {3, "Z"}});
         },
         "CODE",
         "code",
         3,
         {{1, "X"}, {2, "b"}, {3, "Z"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MixedTrace trace;
        // Has to come before describeFields, which combines the overrides with the described
        // texts.
        c.apply(trace);
        trace.describeFields();
        const QTX::v1::EventFieldType* field = trace.getField(4);
        EXPECT_STREQ(field->getName(), c.name);
        EXPECT_STREQ(field->getDescription(), c.description);
        EXPECT_EQ(field->getType(), c.type);
        EXPECT_EQ(enumsOf(field), c.enums);
    }
    MixedTrace trace;
    // A named value turns the signed DELTA into an enumeration. The key -1 is found as 0xffffffff,
    // widened to 32 bits and not cut to the field's 16.
    trace.addEnumValues("DELTA", {{-1, "DOWN"}});
    trace.describeFields();
    EXPECT_EQ(trace.getField(1)->getType(), 3);
    EXPECT_STREQ(trace.getField(1)->getEnumName(0xffffffffu), "DOWN");
}

// Describes its source and its one field from texts in buffers that the
// test rewrites in place between two sources.
class BufferTrace : public trace_source_t<void(uint32_t)> {
public:
    // Stores just the pointers, so the buffers have to stay valid until describeFields has read
    // them.
    BufferTrace(const char* text, const char* valueName) : text_(text), valueName_(valueName) {}
    void describeFields() override {
        describeSource(text_, text_);
        describeField<0>(text_, TraceFieldDescription(text_).addEnumValue(1, valueName_));
    }

private:
    const char* text_;
    const char* valueName_;
};

TEST(TraceSource, TextsRewrittenAtTheSameAddressAreReadAnew) {
    char text[] = "FIRST";
    char valueName[] = "one";
    BufferTrace first(text, valueName);
    first.describeFields();
    // The new texts have the same length as the old, so sizeof copies exactly the terminator along
    // with the letters.
    std::memcpy(text, "OTHER", sizeof text);
    std::memcpy(valueName, "two", sizeof valueName);
    BufferTrace second(text, valueName);
    second.describeFields();
    // Checking first after the rewrite shows that it kept its own copy of the texts; second shows
    // that the same address does not bring back the old ones.
    for (const auto& [source, expected, value] :
         {std::tuple<BufferTrace*, const char*, const char*>{&first, "FIRST", "one"},
          {&second, "OTHER", "two"}}) {
        SCOPED_TRACE(expected);
        EXPECT_STREQ(source->getName(), expected);
        EXPECT_STREQ(source->getDescription(), expected);
        EXPECT_STREQ(source->getField(0)->getName(), expected);
        EXPECT_STREQ(source->getField(0)->getDescription(), expected);
        EXPECT_STREQ(source->getField(0)->getEnumName(1), value);
    }
}

TEST(TraceFieldDescription, NamedValues) {
    TraceFieldDescription description("d");
    // The second name for 4 does not replace the first in lookups, yet it is kept as an entry at
    // index 1. Index 2 is therefore the first one out of range.
    description.addEnumValue(4, std::string("four")).addEnumValue(4, "again");
    EXPECT_STREQ(description.enumValueName(4), "four");
    EXPECT_EQ(description.enumValueName(5), nullptr);
    EXPECT_EQ(description.enumValueAt(1).first, 4);
    EXPECT_THROW(description.enumValueAt(2), std::out_of_range);
}

}  // namespace
