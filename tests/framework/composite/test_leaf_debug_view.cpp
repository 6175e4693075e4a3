// The debug view that "configure" gives a leaf: its own registers before
// "ETFR" and their numbers, debugger accesses through the register routines,
// its parameters, and the map of the subtree's debug interfaces with a
// parameter proxy in front of the filtered child.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "debug/core/component_factory.h"
#include "framework/protocol/loom_control_protocol.h"
#include "tests/framework/composite/leaf_fixture.h"

namespace {

using leaf_test::Gauge;
using leaf_test::InspectedAdapter;

// Builds a gauge through its factory, configures it over the control protocol and inspects the
// debug adapters found on the gauge and its children. The adapter maker is in place before
// "configure" runs, and the tests rely on the adapters being of the inspectable type, whose tables
// they read directly. Register and parameter requests go in through the adapter, and their effect
// is checked on the gauge or in the returned value. Each test gets a fresh fixture, so read counts
// and registers start anew.
class LeafDebugView : public ::testing::Test {
protected:
    LeafDebugView() {
        loom::ComponentFactory* factory = leaf_test::create_Gauge_factory();
        gauge.reset(dynamic_cast<Gauge*>(factory->instantiate("top:gauge", nullptr, {})));
        factory->release();
        control.connectTo(gauge->findPort("$control"));
        control.connector.configure({});
    }
    // Runs while the members are still alive; they are destroyed afterwards in reverse order, the
    // protocol first, then the gauge, then the maker.
    ~LeafDebugView() override { control.connector.terminate(); }

    static InspectedAdapter& adapterOf(LoomComposerComponent& component) {
        auto* adapter = dynamic_cast<InspectedAdapter*>(component.debugInterface());
        EXPECT_NE(adapter, nullptr) << component.getName();
        return *adapter;
    }

    leaf_test::ScopedAdapterMaker maker;
    std::unique_ptr<Gauge> gauge;
    loom::LOOMControlProtocol control;
};

TEST_F(LeafDebugView, OwnRegistersComeBeforeEtfrWhichTheFeaturesNameByItsPlace) {
    const struct {
        const char* name;
        const char* group;
        // The number is not the register id. The id is the place in the table, so GaugeDATA has id
        // 1 but number 4, and "ETFR" has id 2 but number 1.
        uint32_t number;
        uint32_t bits;
    } expected[] = {
        {"GaugeCTRL", "Default", 0x0, 32},
        {"GaugeDATA", "Default", 0x4, 32},
        {"ETFR", "ExtendedTargetFeatureRegisterGroup", 1, 0},
    };
    const InspectedAdapter& adapter = adapterOf(*gauge);
    ASSERT_EQ(adapter.registerTable.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const loom::QEDIRegisterTableEntry& entry = adapter.registerTable[i];
        EXPECT_STREQ(entry.name, expected[i].name);
        EXPECT_STREQ(entry.groups, expected[i].group);
        EXPECT_EQ(entry.registerNumber, expected[i].number) << expected[i].name;
        EXPECT_EQ(entry.bitsWide, expected[i].bits) << expected[i].name;
    }
    // Register ids follow the table: "ETFR" is register 2 here.
    EXPECT_EQ(adapter.targetFeatures.extendedTargetFeatureRegisterId, 2u);

    // The cell has no registers of its own, so "ETFR" moves up to place 0 and the id named in the
    // features follows it.
    const InspectedAdapter& cellAdapter = adapterOf(gauge->cell);
    ASSERT_EQ(cellAdapter.registerTable.size(), 1u);
    EXPECT_STREQ(cellAdapter.registerTable[0].name, "ETFR");
    EXPECT_EQ(cellAdapter.registerTable[0].registerNumber, 0u);
    EXPECT_EQ(cellAdapter.targetFeatures.extendedTargetFeatureRegisterId, 0u);
}

TEST_F(LeafDebugView, DebuggerAccessesRunTheRegisterRoutines) {
    InspectedAdapter& adapter = adapterOf(*gauge);
    quorix::QEDIRegisterValue_t data;
    data.registerId = 1;
    uint32_t done = 0;
    // Register 1 is GaugeDATA, whose value goes up by one per read. Getting 1 and then 2 shows
    // that one debugger access runs the routine once and does not return a stored value.
    for (uint64_t reads = 1; reads <= 2; ++reads) {
        ASSERT_EQ(adapter.QEDIRegisterRead(1, &data, &done, 1), quorix::QEDI_RET_OK);
        uint64_t value = 0;
        std::memcpy(&value, data.bytes, sizeof value);
        EXPECT_EQ(value, reads);
    }

    quorix::QEDIRegisterValue_t ctrl;
    ctrl.registerId = 0;
    // The buffer carries 64 bits, but the register keeps the low 32, 0x11223344.
    const uint64_t written = 0x5566778811223344ull;
    std::memcpy(ctrl.bytes, &written, sizeof written);
    ASSERT_EQ(adapter.QEDIRegisterWrite(1, &ctrl, &done, 1), quorix::QEDI_RET_OK);
    EXPECT_EQ(gauge->ctrl, 0x11223344u);
}

TEST_F(LeafDebugView, ParametersAreOfferedWithTheStorageRules) {
    InspectedAdapter& adapter = adapterOf(*gauge);
    quorix::QEDIParameterInfo_t info;
    ASSERT_EQ(adapter.QEDIGetParameterInfo("master_id", &info), quorix::QEDI_RET_OK);
    EXPECT_EQ(info.id, uint32_t{leaf_test::kMasterId});
    quorix::QEDIParameterValue_t value;
    // The request needs the id and the type reported for the parameter. The default then comes
    // back as the signed number -1, which a plain parameter read gives as 64 one-bits.
    value.parameterId = info.id;
    value.dataType = info.dataType;
    uint32_t done = 0;
    ASSERT_EQ(adapter.QEDIGetParameterValues(1, &done, &value), quorix::QEDI_RET_OK);
    EXPECT_EQ(value.intValue, -1);
}

TEST_F(LeafDebugView, TheMapHoldsTheSubtreeAndTheFilteredChildGetsAProxy) {
    loom::InterfaceMap map;
    // The prefix goes in front of the name as it stands, dot included, which gives the key
    // "top.gauge".
    control.connector.populateQEDIMap(map, "top.");
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("top.gauge"), gauge->debugInterface());
    EXPECT_EQ(map.at("top.gauge.cell"), gauge->cell.debugInterface());
    EXPECT_EQ(map.at("top.gauge.spare"), gauge->spare.debugInterface());
    // The cell, whose size the parent fixes, has a proxy; for the spare, which has no fixed value,
    // the lookup gives null.
    EXPECT_NE(gauge->childParameterProxies().find("cell"), nullptr);
    EXPECT_EQ(gauge->childParameterProxies().find("spare"), nullptr);
}

}  // namespace
