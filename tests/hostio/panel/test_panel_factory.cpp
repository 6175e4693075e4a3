// The panel's factory entries, parameter functions, debug adapter and the
// poller's parameter proxy; its bitmaps as the build draws them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/core/qedi.h"
#include "hostio/vis/sdl_visualisation.h"
#include "hostio/vis/vis_bitmap.h"
#include "tests/hostio/panel/panel_rig.h"

namespace panel_test {
namespace {

constexpr uint32_t kRateLimitId = 0x1000008B;
constexpr uint32_t kDisableId = 0x1000008C;
constexpr uint32_t kTitleId = 0x1000008D;
constexpr uint32_t kCpuNameId = 0x10000009;

// Keeps the entry's order, so comparing the result checks the sequence of the parameters as well
// as their names.
std::vector<std::string> names(const loom::ComponentInstanceInfo& entry) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < entry.parameterCount; ++i) out.push_back(entry.parameterInfos[i].name);
    return out;
}

// Gives null both for a missing key and for an adapter without the interface. Using find rather
// than the index operator keeps a missing key from being inserted, which would change the map's
// size.
quorix::QEDI* debugInterface(PanelRig& rig, const std::string& key) {
    const auto found = rig.debugMap.find(key);
    if (found == rig.debugMap.end()) return nullptr;
    return dynamic_cast<quorix::QEDI*>(found->second->findInterface("quorix.QEDI2", 0, nullptr));
}

// The panel comes first with an empty path, then its child under the path "idler". The timer is a
// child too, as the rig's timerSet() relies on, but it must not show up as an entry.
TEST(PanelFactory, EntriesAreTheOwnThenTheIdlersAndNoneOfTheTimer) {
    loom::ComponentFactory* factory = nms::makeTQB2VisualisationFactory();
    ASSERT_EQ(factory->getNumberOfEntries(), 2u);

    const loom::ComponentInstanceInfo& own = *factory->getEntry(0);
    EXPECT_EQ(own.instancePath, "");
    EXPECT_STREQ(own.targetInfo->targetName, "TQB2_Visualisation");
    EXPECT_STREQ(own.targetInfo->version, "11.22.38");
    EXPECT_STREQ(own.targetInfo->description, "Display window for TQB2 using Visualisation library.");
    EXPECT_STREQ(own.targetInfo->classification, "Peripheral");
    // The target's own count is checked apart from the entry's count, which names() uses.
    EXPECT_EQ(own.targetInfo->parameterCount, 4u);
    EXPECT_EQ(names(own), (std::vector<std::string>{"rate_limit-enable", "disable-visualisation",
                                                    "window_title", "cpu_name"}));
    // Rows follow the order of the names checked above, since the loop matches them by index. A
    // switch has its default both as text and as a number, "true" with 1 and "false" with 0; the
    // text parameters have 0 as their number.
    const struct {
        uint32_t id;
        const char* defaultText;
        int64_t defaultValue;
    } expected[] = {{kRateLimitId, "true", 1},
                    {kDisableId, "false", 0},
                    {kTitleId, "ZADO %cpu%", 0},
                    {kCpuNameId, "", 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        const quorix::QEDIParameterInfo_t& p = own.parameterInfos[i];
        EXPECT_EQ(p.id, expected[i].id) << p.name;
        EXPECT_STREQ(p.defaultString, expected[i].defaultText) << p.name;
        EXPECT_EQ(p.defaultValue, expected[i].defaultValue) << p.name;
        EXPECT_EQ(p.isRunTime, 0u) << p.name;
        EXPECT_EQ(p.minValue, INT64_MIN) << p.name;
        EXPECT_EQ(p.maxValue, INT64_MAX) << p.name;
    }

    const loom::ComponentInstanceInfo& idler = *factory->getEntry(1);
    EXPECT_EQ(idler.instancePath, "idler");
    // Fatal on a mismatch, because the lines below read the first parameter without checking that
    // there is one.
    ASSERT_EQ(names(idler), std::vector<std::string>{"delay_ms"});
    EXPECT_EQ(idler.parameterInfos[0].defaultValue, 50);
    EXPECT_STREQ(idler.parameterInfos[0].defaultString, "50");
    EXPECT_EQ(idler.parameterInfos[0].id, 1u);
    EXPECT_EQ(factory->findEntry("timer"), nullptr);
    factory->release();
}

// The results tell the outcomes apart: 0 for success, 1 for an id the function does not handle, 3
// for a null value pointer. Numeric and text parameters have separate functions, and an id of one
// kind is undefined to the other.
TEST(PanelParameters, Functions) {
    PanelRig rig(loom::Params{{"window_title", "Panel %cpu%"}});
    Panel& panel = rig.panel();
    // An unknown name gives all ones, which leaves 0 free as the answer for "delay_ms".
    EXPECT_EQ(panel.vis_parameter_id(""), 0xFFFFFFFFu);
    EXPECT_EQ(panel.vis_parameter_id("delay_ms"), 0u);
    EXPECT_EQ(panel.vis_parameter_id("cpu_name"), kCpuNameId);

    // Starts at a value no switch can have, so reading 1 shows that the call really wrote it.
    uint64_t value = 7;
    EXPECT_EQ(panel.parameter_read_func(kRateLimitId, &value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(panel.parameter_read_func(kRateLimitId, nullptr), 3u);
    EXPECT_EQ(panel.parameter_write_func(kDisableId, nullptr), 3u);
    // A switch keeps only whether the value is non-zero: 2 is written and 1 is read back.
    const uint64_t two = 2;
    EXPECT_EQ(panel.parameter_write_func(kDisableId, &two), 0u);
    EXPECT_EQ(panel.parameter_read_func(kDisableId, &value), 0u);
    EXPECT_EQ(value, 1u);

    std::string text;
    EXPECT_EQ(panel.parameter_read_string_func(kTitleId, text), 0u);
    // The placeholder comes back unexpanded, so the parameter holds the text as it was given.
    EXPECT_EQ(text, "Panel %cpu%");
    EXPECT_EQ(panel.parameter_write_string_func(kTitleId, "another"), 0u);
    EXPECT_EQ(panel.parameter_read_string_func(kTitleId, text), 0u);
    EXPECT_EQ(text, "another");

    // Each call below fails and prints one line, so the captured text also fixes their order. Ids
    // are printed with eight hex digits: 0x1234 appears as 0x00001234.
    testing::internal::CaptureStdout();
    EXPECT_EQ(panel.parameter_read_func(kTitleId, &value), 1u);
    // value is still 1 from the read above; the failed read before this call does not matter to
    // it, as the unknown id alone decides the result.
    EXPECT_EQ(panel.parameter_write_func(0x1234, &value), 1u);
    EXPECT_EQ(panel.parameter_read_string_func(kRateLimitId, text), 1u);
    EXPECT_EQ(panel.parameter_write_string_func(0, "x"), 1u);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "error: Component__TQB2_Visualisation::parameter_read_func: undefined parameter id '0x1000008d'\n"
        "error: Component__TQB2_Visualisation::parameter_write_func: undefined parameter id '0x00001234'\n"
        "error: Component__TQB2_Visualisation::parameter_read_string_func: undefined parameter id "
        "'0x1000008b'\n"
        "error: Component__TQB2_Visualisation::parameter_write_string_func: undefined parameter id "
        "'0x00000000'\n");
}

// The poller offers no debug interface of its own, so the map holds the
// panel's adapter only, and no parameter proxy is made.
TEST(PanelAdapter, OwnAdapterWithEtfr) {
    PanelRig rig;
    EXPECT_EQ(rig.debugMap.size(), 1u);
    quorix::QEDI* own = debugInterface(rig, "tqb2_visualisation");
    ASSERT_NE(own, nullptr);
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(own->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    // There is room for eight, more than expected, so a surplus register would show in the count
    // instead of being cut off.
    std::vector<quorix::QEDIRegisterInfo_t> registers(8);
    uint32_t listed = 0;
    ASSERT_EQ(own->QEDIGetRegisterMap(0xFFFFFFFFu, 0, 8, &listed, registers.data()), quorix::QEDI_RET_OK);
    ASSERT_EQ(listed, 1u);
    EXPECT_STREQ(registers[0].name, "ETFR");

    std::vector<quorix::QEDIParameterInfo_t> parameters(8);
    // Reuses listed, which the call overwrites; the 4 agrees with the count in the factory's
    // entry.
    ASSERT_EQ(own->QEDIGetParameters(0, 8, &listed, parameters.data()), quorix::QEDI_RET_OK);
    EXPECT_EQ(listed, 4u);
}

TEST(PanelLifecycle, InitAndTerminateTwice) {
    // The second round shows that a panel can be built and started again in the same process after
    // the first was terminated and destroyed.
    for (int round = 0; round < 2; ++round) {
        PanelRig rig;
        rig.start();
        ASSERT_NE(rig.window(), nullptr) << round;
        // Called while the rig is alive, so the panel can still be asked about its state
        // afterwards. The rig's destructor then skips its own terminate.
        rig.terminate();
        EXPECT_EQ(rig.panel().window(), nullptr) << round;
        EXPECT_EQ(rig.panel().valueLabelText(), "") << round;
    }
}

TEST(PanelBitmaps, EachLoadsWithTheSizeItsWidgetExpects) {
    // No rig is made here, so the test picks the dummy driver itself, before the window loads SDL.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDLVisualisation window("bitmaps");
    ASSERT_TRUE(window.isAvailable());
    // Opened at the size of the background bitmap, before the first bitmap is loaded.
    window.openWindow(640, 777, 24);
    // The on and off LED pictures share one size, as do the two button pictures, so either state
    // covers the same area.
    const struct {
        const char* file;
        int32_t width, height;
    } bitmaps[] = {{"TQB2_panel.bmp", 640, 777},
                   {"led_on.bmp", 10, 10},
                   {"led_off.bmp", 10, 10},
                   {"button0.bmp", 15, 15},
                   {"button0_pushed.bmp", 15, 15}};
    for (const auto& b : bitmaps) {
        VisBitmap* bitmap = window.loadBitmap(b.file);
        // Fatal, since the size checks dereference the bitmap; the file name tells which one
        // failed to load.
        ASSERT_NE(bitmap, nullptr) << b.file;
        EXPECT_EQ(bitmap->width(), b.width) << b.file;
        EXPECT_EQ(bitmap->height(), b.height) << b.file;
        window.releaseBitmap(bitmap);
    }
}

}  // namespace
}  // namespace panel_test
