// The leaf shell on two small leaf types: construction from the type's
// static records, children created through their factories and filters, the
// property table, the hooks around the children's "init" and "reset", the
// debug registers before "ETFR" and the base's serialization report.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "debug/core/component_factory.h"
#include "framework/protocol/execution_ports.h"
#include "framework/protocol/loom_control_protocol.h"
#include "tests/framework/composite/leaf_fixture.h"

namespace {

using leaf_test::Cell;
using leaf_test::Gauge;

// A gauge made through its factory, as a parent makes it.
std::unique_ptr<Gauge> makeGauge(const loom::Params& params = {}) {
    loom::ComponentFactory* factory = leaf_test::create_Gauge_factory();
    std::unique_ptr<loom::ComponentBase> made(factory->instantiate("top:gauge", nullptr, params));
    // Released as soon as the instance exists; the gauge goes on being used without its factory.
    factory->release();
    return std::unique_ptr<Gauge>(dynamic_cast<Gauge*>(made.release()));
}

// A failed status is reported with the id in hex but does not stop the caller, which gets 0 if the
// read wrote nothing.
uint64_t readParameter(Gauge& gauge, uint32_t id) {
    uint64_t value = 0;
    EXPECT_EQ(gauge.parameter_read_func(id, &value), 0u) << std::hex << id;
    return value;
}

// Construction clamps, so 250 becomes 100 and -3 becomes 0. The default master id is 32 one-bits,
// which widen to 64; 0x7FFFFFFF has a clear sign bit, so its upper half reads as zero.
TEST(LeafComponent, ConstructionWritesEachOwnParameterThroughTheWriteFunctions) {
    const struct {
        const char* name;
        loom::Params given;
        uint32_t id;
        uint64_t expected;
    } cases[] = {
        {"bool from its default text", {}, leaf_test::kEnabled, 1},
        {"bool given", {{"enabled", "false"}}, leaf_test::kEnabled, 0},
        {"missing integer takes the default", {}, leaf_test::kLevel, 7},
        {"integer clamped to its maximum", {{"level", "250"}}, leaf_test::kLevel, 100},
        {"integer clamped to its minimum", {{"level", "-3"}}, leaf_test::kLevel, 0},
        {"signed 32-bit field widened on read", {}, leaf_test::kMasterId, ~uint64_t{0}},
        {"signed 32-bit field below its sign bit",
         {{"master_id", "0x7FFFFFFF"}},
         leaf_test::kMasterId,
         0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Gauge> gauge = makeGauge(c.given);
        EXPECT_EQ(readParameter(*gauge, c.id), c.expected) << c.name;
    }
    std::string label;
    // The temporary gauge lives until the end of the full expression, and the text is written into
    // label, which can be compared after the gauge is gone.
    EXPECT_EQ(makeGauge()->parameter_read_string_func(leaf_test::kLabel, label), 0u);
    EXPECT_EQ(label, "abc");
    EXPECT_EQ(makeGauge()->parameter_name_to_id_func("master_id"), leaf_test::kMasterId);
}

TEST(LeafComponent, WritesKeepTheStorageRules) {
    std::unique_ptr<Gauge> gauge = makeGauge();
    // Bit 31 is the sign of the stored 32-bit field, so writing 0x80000000 reads back with the
    // upper 32 bits set as well.
    const uint64_t negative = 0xFFFFFFFF80000000ull;
    const uint64_t bits = 0x80000000;
    EXPECT_EQ(gauge->parameter_write_func(leaf_test::kMasterId, &bits), 0u);
    EXPECT_EQ(readParameter(*gauge, leaf_test::kMasterId), negative);
    const uint64_t two = 2;
    EXPECT_EQ(gauge->parameter_write_func(leaf_test::kEnabled, &two), 0u);
    EXPECT_EQ(readParameter(*gauge, leaf_test::kEnabled), 1u);
    const uint64_t outOfRange = 101;
    // 101 is one above the maximum. A write refuses it and keeps the default 7, where construction
    // would have clamped it to 100.
    EXPECT_EQ(gauge->parameter_write_func(leaf_test::kLevel, &outOfRange),
              uint32_t{quorix::QEDI_RET_BAD_VALUE});
    EXPECT_EQ(readParameter(*gauge, leaf_test::kLevel), 7u);
}

TEST(LeafComponent, ATypeWithoutParametersNamesItselfForEveryId) {
    std::unique_ptr<Gauge> gauge = makeGauge();
    uint64_t value = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gauge->cell.parameter_write_func(0x10000077, &value), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__Cell::parameter_write_func: undefined parameter id '0x10000077'\n");
    testing::internal::CaptureStdout();
    // The same undefined id with a null pointer gives 3 and prints nothing, so the pointer is
    // checked before the id.
    EXPECT_EQ(gauge->cell.parameter_read_func(0x10000077, nullptr), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(LeafComponent, ChildrenAreNamedUnderTheOwnPathAndGetTheFixedValues) {
    // A child's parameter is given as child name, dot, parameter name, and the child sees it
    // without the prefix. The cell's fixed size wins over the given one, 4096 instead of 1, while
    // x passes through; the spare keeps its given 3.
    std::unique_ptr<Gauge> gauge = makeGauge({{"cell.size", "1"}, {"cell.x", "2"}, {"spare.size", "3"}});
    EXPECT_EQ(gauge->cell.getHierarchicalName(), "top.gauge.cell");
    EXPECT_EQ(gauge->spare.getHierarchicalName(), "top.gauge.spare");
    EXPECT_EQ(gauge->cell.parameters(), (loom::Params{{"size", "4096"}, {"x", "2"}}));
    EXPECT_EQ(gauge->spare.parameters(), (loom::Params{{"size", "3"}}));
}

TEST(LeafComponent, PropertyTableHasTheTypeTextsAndTheFixedEntries) {
    std::unique_ptr<Gauge> gauge = makeGauge();
    const struct {
        // Null selects the gauge itself in the loop below.
        Cell* cell;
        const char* key;
        const char* text;
    } cases[] = {
        {nullptr, "component_name", "Gauge"},
        {nullptr, "component_type", "Peripheral"},
        {nullptr, "description", "A small gauge"},
        {nullptr, "documentation_file", "doc/library_components.html#peripherals"},
        {nullptr, "hidden", "0"},
        {&gauge->cell, "hidden", "1"},
        {&gauge->cell, "component_type", "Other"},
        {nullptr, "version", "11.22.38"},
        {nullptr, "has_implicit_clk_in", "1"},
        {nullptr, "mtdomains", ""},
    };
    for (const auto& c : cases) {
        LoomComposerComponent& component = c.cell ? static_cast<LoomComposerComponent&>(*c.cell) : *gauge;
        loom::QEDIProtocol debugger;
        debugger.connectTo(&component.debugProtocolPort());
        // No row expects this starting text, so a lookup that succeeds without writing is noticed,
        // even for "mtdomains", whose text is empty.
        std::string text = "unset";
        EXPECT_EQ(debugger.connector.GetProperty(c.key, text), quorix::QEDIReturn_t(0)) << c.key;
        EXPECT_EQ(text, c.text) << c.key;
    }
    loom::QEDIProtocol debugger;
    debugger.connectTo(&gauge->debugProtocolPort());
    std::string text = "unset";
    // An unknown key gives 1 and also empties the text instead of leaving "unset".
    EXPECT_EQ(debugger.connector.GetProperty("no_such_property", text), quorix::QEDIReturn_t(1));
    EXPECT_EQ(text, "");
}

TEST(LeafComponent, OwnPartsOfInitAndResetSurroundTheChildren) {
    std::unique_ptr<Gauge> gauge = makeGauge();
    loom::LOOMControlProtocol control;
    control.connectTo(gauge->findPort("$control"));
    // The event log is shared and outlives a single test, so earlier entries must go before the
    // calls under test.
    leaf_test::events.clear();
    control.connector.init();
    control.connector.reset(2);
    // Reset runs the gauge's first part, passes its argument 2 to the cell and then the spare, and
    // ends with the gauge's second part. Init leaves a single entry, from the part after the
    // children.
    EXPECT_EQ(leaf_test::events, (leaf_test::Log{"gauge:init after", "gauge:reset before", "cell:reset 2",
                                                 "spare:reset 2", "gauge:reset after"}));
}

TEST(LeafComponent, SerializationKeepsTheBasesReport) {
    std::unique_ptr<Gauge> gauge = makeGauge();
    loom::LOOMControlProtocol control;
    control.connectTo(gauge->findPort("$control"));
    control.connector.serializeState("top.gauge", nullptr);
    // ASSERT ends the test when the count is wrong, so element 0 exists below. The message starts
    // with the short name "gauge", not with the path passed in.
    ASSERT_EQ(gauge->queuedMessages().size(), 1u);
    EXPECT_EQ(gauge->queuedMessages()[0].text,
              "gauge : component needs serialization, but it hasn't been implemented yet!\n");
}

// A type that takes its "spare" child for a gauge, which the row makes a cell.
class MistypedParent : public loom::LeafComponent {
public:
    MistypedParent() : LeafComponent("top:mistyped", nullptr, {}, Cell::kLeaf) {
        // Row 1 describes "spare" and makes a Cell, so asking for a Gauge throws. The base part is
        // already complete by then and is destroyed as the exception leaves the constructor.
        createChildAs<Gauge>(leaf_test::kGaugeChildren[1]);
    }
};

TEST(LeafComponent, AChildOfAnotherClassThanTheTypeTakesItForFailsTheConstruction) {
    try {
        MistypedParent parent;
        // Reached only if the constructor returns normally.
        FAIL() << "made a parent with a mistyped child";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "child 'spare' is not of the expected class");
    }
}

}  // namespace
