// The FPGA system control's factory: its entries (the clock divider's ratio
// hidden by the filter), its target information, and a component made
// through it, whose parameter functions know no id.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/generated/generated_type_info.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "peripherals/fpga/fpga_sysctrl_filter.h"
#include "tests/support/fake_scheduler.h"
#include "tests/support/release_text.h"

namespace {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__FPGA_SysCtrl;

// Holds the factory for one test and gives it back through `release()` when the scope ends, also
// when an `ASSERT` leaves the test early. The struct is copyable, but a copy would release the
// same factory twice.
struct Factory {
    Factory() : factory(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_FPGA_SysCtrl_factory()) {}
    ~Factory() { factory->release(); }
    loom::ComponentFactory* factory;
};

TEST(FpgaSysCtrlFactory, EntriesHideTheDividersRatio) {
    Factory made;
    struct Row {
        const char* path;
        uint32_t parameters;
    };
    // The order matters, as row `i` is compared with entry `i`. The divider counts 0 parameters
    // although its filter knows `div` and `mul`, because that filter hides both.
    const Row rows[] = {{"", 0}, {"clockdivider", 0}, {"callBack100HzCounter", 0}};
    // Asserted rather than expected, so the loop does not ask for entries beyond the factory's
    // count.
    ASSERT_EQ(made.factory->getNumberOfEntries(), std::size(rows));
    for (uint32_t i = 0; i < std::size(rows); ++i) {
        const loom::ComponentInstanceInfo* entry = made.factory->getEntry(i);
        EXPECT_EQ(entry->instancePath, rows[i].path);
        EXPECT_EQ(entry->parameterCount, rows[i].parameters) << rows[i].path;
    }
    const quorix::QEDITargetInfo_t& own = *made.factory->getEntry(0)->targetInfo;
    EXPECT_STREQ(own.targetName, "FPGA_SysCtrl");
    EXPECT_STREQ(own.version, zrk_test::kReleaseText);
    EXPECT_STREQ(own.description, "FPGA SysCtrl timers LEDs and switches.");
    EXPECT_STREQ(own.classification, "Peripheral");
}

TEST(FpgaSysCtrlFactory, DividerFilterEntries) {
    ZRK_TQB2_Tessel_Z44_UVO_NMS::ParameterFilter_clockdivider_of_ClockDivider_to_FPGA_SysCtrl filter;
    struct Row {
        const char* key;
        uint32_t id;
    };
    for (const Row& row : {Row{"div", 0x90000056}, Row{"mul", 0x90000057}}) {
        const loom::ParameterRow* entry = filter.find(row.key);
        ASSERT_NE(entry, nullptr) << row.key;
        EXPECT_EQ(entry->id, row.id);
        EXPECT_EQ(entry->dataType, quorix::QEDI_PARAM_INT);
        EXPECT_STREQ(entry->defaultString, "1");
        EXPECT_EQ(entry->defaultValue, 1);
        EXPECT_EQ(entry->minValue, loom::kNoMinimum);
        EXPECT_EQ(entry->maxValue, loom::kNoMaximum);
        // Being found and being hidden are separate: `find` still returns the row with its id and
        // default.
        EXPECT_TRUE(ParameterFilter::hides(*entry));
    }
}

TEST(FpgaSysCtrlFactory, InstantiatedComponentKnowsNoParameter) {
    zrk_test::FakeScheduler scheduler;
    // Declared after the scheduler and before the component, so destruction runs in reverse:
    // component first, then the factory's release, then the scheduler.
    Factory made;
    std::unique_ptr<loom::ComponentBase> component(
        made.factory->instantiate("board:fpga_sysctrl", zrk_test::FakeScheduler::context(), {}));
    auto* fpga = dynamic_cast<Component__FPGA_SysCtrl*>(component.get());
    ASSERT_NE(fpga, nullptr);
    uint64_t value = 0;
    // Capturing must start before the two calls, since each prints an error line as well as
    // returning 1; the text is compared in call order.
    testing::internal::CaptureStdout();
    EXPECT_EQ(fpga->parameter_read_func(0x10000056, &value), 1u);
    EXPECT_EQ(fpga->parameter_write_func(0x10000057, &value), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__FPGA_SysCtrl::parameter_read_func: undefined parameter id '0x10000056'\n"
              "error: Component__FPGA_SysCtrl::parameter_write_func: undefined parameter id '0x10000057'\n");
    EXPECT_EQ(fpga->parameter_name_to_id_func(""), 0xFFFFFFFFu);
    // The divider's filter finds this key, but the component itself answers 0 and not the filter's
    // id 0x90000056.
    EXPECT_EQ(fpga->parameter_name_to_id_func("div"), 0u);
}

}  // namespace
