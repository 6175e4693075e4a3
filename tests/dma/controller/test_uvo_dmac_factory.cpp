// The controller's factory: its description, its 32 parameter records and
// the controllers it makes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "debug/core/qedi_parameter_records.h"
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_factory.h"
#include "tests/support/fake_scheduler.h"

namespace {

// Checks what the factory publishes about the controller and that it can build one. A table of
// expected records is compared by index with the array from bti(), so the order of the rows
// matters as much as their content. The same target information is then looked for behind the
// factory's single entry, which ties the listing to the object that makes instances. Parameters
// reach a new controller as text, and the last test follows one of them into the finished
// configuration.
constexpr uint32_t kBool = quorix::QEDI_PARAM_BOOL;
constexpr uint32_t kInt = quorix::QEDI_PARAM_INT;

// Shared by the sixteen FIFO depth rows, since the records carry the same text with <N> left as it
// is. The pieces join without a separator, so each one but the last must end in a space. At the
// maximum depth of 64 the formula gives 32.5, which min() holds at 16.
constexpr const char* kFifoDepthText =
    "Sets the FIFO DEPTH the channels <N> can send for a transaction. N goes from 0 to "
    "NUM_CHANNELS-1. This relates to the maximum burst size a channel can support which "
    "can be calculated as min(16, (FIFO_DEPTH+1)/2). This setting needs to be aligned "
    "with the bandwidth requirements of the selected channel. This parameter highly "
    "affects the area of the design.";

// One row holds the fields of a parameter record that differ between parameters; isRunTime and
// defaultString are the same throughout and are checked as constants in the loop.
struct ExpectedParameter {
    const char* name;
    uint32_t type;
    int64_t minimum;
    int64_t maximum;
    // What a listing shows, which need not be what the controller reads from an empty map:
    // CH_GPO_EN lists 1 here but reads as false when it is absent.
    int64_t listedDefault;
    const char* description;
};

// The rows must stay in the order of the factory's records. There are 32: ten before the FIFO
// depths, sixteen depths and six after them. AXI5_M1_ADDRESS_RANGES is read from the parameter map
// too, but it is not a listed parameter and has no row.
const ExpectedParameter kExpectedParameters[] = {
    {"DISABLE_DEVICE", kBool, 0, 1, 0, "Disable device and ignore all interfaces"},
    {"DUMP_CONFIG", kBool, 0, 1, 0, "Display Uvo DMAC parameters"},
    {"ADDR_WIDTH", kInt, 32, 64, 32, "Address width of the bus interface"},
    {"DATA_WIDTH", kInt, 32, 128, 32, "Data width of the bus interface"},
    {"CHID_WIDTH", kInt, 0, 16, 0,
     "Width of the configurable channel ID user signal. When set to 0, then the archid "
     "and awchid ports are not present on the module."},
    // Listed with the width the controller takes when it is not given, so
    // that --set takes its own listed default.
    {"GPO_WIDTH", kInt, 1, 16, 1,
     "Width of GPO output for every channel. When multiple channels have GPOs then the "
     "width must be set to the maximum number of GPOs a channel can have, and unused GPO "
     "ports need to be left unconnected. When all bits of CH_GPO_MASK is 0, this "
     "parameter is not relevant."},
    {"CH_GPO_EN", kInt, 0, 1, 1, ""},
    {"CH_GPO_MASK", kInt, 0, 0xFFFF, 0,
     "A bitmask for enabling the GPO port for each channel. The width of the bitmask is "
     "NUM_CHANNELS-1. When bit n is set to 1 then the GPO is enabled for channel n and "
     "the gpo_ch_n[GPO_WIDTH-1:0] port appears on the module."},
    {"CH_STREAM_EN", kInt, 0, 1, 1, ""},
    {"CH_STREAM_MASK", kInt, 0, 0xFFFF, 0,
     "A bitmask for enabling the stream interfaces for each channel. The width of the "
     "bitmask is NUM_CHANNELS-1. When bit n is set to 1 then the stream interfaces are "
     "enabled for channel n and the relevant ports appears on the module. NOTE: When "
     "streaming interface is enabled the actual FIFO size of the channel will be the "
     "double of CH_<N>_FIFO_DEPTH"},
    {"CH_0_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_1_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_2_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_3_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_4_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_5_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_6_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_7_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_8_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_9_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_10_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_11_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_12_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_13_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_14_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_15_FIFO_DEPTH", kInt, 1, 64, 2, kFifoDepthText},
    {"CH_EXT_FEAT_EN", kInt, 0, 1, 1,
     "Enabling the extended feature set for each channel. The extension contains 2D, "
     "WRAP, TMPLT features. Default value enables it for the number of channels."},
    {"NUM_CHANNELS", kInt, 1, 16, 2, "Number of configurable DMA channels."},
    {"NUM_TRIGGER_IN", kInt, 0, 32, 2, "Number of trigger input ports."},
    {"NUM_TRIGGER_OUT", kInt, 0, 32, 2, "Number of trigger output ports."},
    {"AXI5_M1_PRESENT", kBool, 0, 1, 0,
     "Enables an additional master port. When set the m1 master port is present on the "
     "top level port list and additional include file can be used with a System Verilog "
     "function that defines which address ranges are mapped to the m1 interface."},
    {"SECEXT_PRESENT", kBool, 0, 1, 1, "Enables Safehold security support."},
};

TEST(UvoDmacFactory, DescribesTheTypeAndListsItsParametersInOrder) {
    BasicTargetInfo& info = uvo_dmacComponentFactory::bti();
    const quorix::QEDITargetInfo_t* target = info.getTargetInfo();
    EXPECT_STREQ(target->targetName, "uvo_dmac");
    EXPECT_STREQ(target->description, "uvo_dmac Model");
    EXPECT_STREQ(target->classification, "Peripheral");
    // Stops the test on a mismatch, because the loop below indexes the records by the size of the
    // table and would run past the end of a shorter array.
    ASSERT_EQ(info.getParameterCount(), std::size(kExpectedParameters));
    const quorix::QEDIParameterInfo_t* records = info.getParameterInfos();
    for (size_t i = 0; i < std::size(kExpectedParameters); ++i) {
        const ExpectedParameter& expected = kExpectedParameters[i];
        const quorix::QEDIParameterInfo_t& record = records[i];
        // Puts the parameter's name into each failure message, which would otherwise not tell
        // which of the rows went wrong.
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(record.name, expected.name);
        EXPECT_EQ(record.dataType, expected.type);
        EXPECT_EQ(record.minValue, expected.minimum);
        EXPECT_EQ(record.maxValue, expected.maximum);
        EXPECT_EQ(record.defaultValue, expected.listedDefault);
        EXPECT_EQ(record.isRunTime, 0u);
        // A string comparison in which null and empty differ, so CH_GPO_EN and CH_STREAM_EN need a
        // real empty string as their description.
        EXPECT_STREQ(record.description, expected.description);
        EXPECT_STREQ(record.defaultString, "");
    }
}

TEST(UvoDmacFactory, TheDescriptionIsBuiltOnceWhicheverThreadAsksFirst) {
    // Sized before any thread starts, so the slots never move and each thread writes only its own;
    // no lock is needed.
    std::vector<BasicTargetInfo*> seen(8);
    std::vector<std::thread> threads;
    for (BasicTargetInfo*& slot : seen)
        threads.emplace_back([&slot] { slot = &uvo_dmacComponentFactory::bti(); });
    // The joins make the threads' writes visible here, so the slots may be read only after this.
    for (std::thread& thread : threads) thread.join();
    for (BasicTargetInfo* info : seen) {
        // Compares addresses, not content: two equal descriptions built separately would fail.
        EXPECT_EQ(info, seen.front());
        EXPECT_EQ(info->getParameterCount(), std::size(kExpectedParameters));
    }
}

TEST(UvoDmacFactory, HasOneEntryForTheControllerItselfAndMakesControllers) {
    // Declared before the component so that it is destroyed after it.
    zrk_test::FakeScheduler scheduler;
    loom::ComponentFactory* factory = create_uvo_dmac_factory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo* entry = factory->getEntry(0);
    EXPECT_EQ(entry->instancePath, "");
    EXPECT_EQ(entry->parameterCount, std::size(kExpectedParameters));
    // The entry must point to the very record that bti() hands out, not to a copy.
    EXPECT_EQ(entry->targetInfo, uvo_dmacComponentFactory::bti().getTargetInfo());

    std::unique_ptr<loom::ComponentBase> component(
        factory->instantiate("board:dmac", zrk_test::FakeScheduler::context(), {{"NUM_CHANNELS", "5"}}));
    // The factory is given up while the component lives on; the checks below therefore also show
    // that the controller works without it.
    factory->release();
    auto* dmac = dynamic_cast<uvo_dmac*>(component.get());
    ASSERT_NE(dmac, nullptr);
    // Only the last part of the path "board:dmac" becomes the component's name.
    EXPECT_EQ(dmac->getName(), "dmac");
    // 5 differs from the default of 2, so it can only have come from the text in the map.
    EXPECT_EQ(dmac->config().NUM_CHANNELS, 5u);
}

}  // namespace
