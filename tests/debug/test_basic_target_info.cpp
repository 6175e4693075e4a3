// Type descriptions of hand-written framework components: their records,
// factory entries, core entries and the parameter dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debug/core/basic_component_factory.h"
#include "debug/core/basic_target_info.h"
#include "golden_file.h"

namespace {

// Runs hand-written type descriptions and checks the records, entries and dump that come out of
// them. The small subclasses override describe(), which the first request for a record, an entry
// or a count runs; two of them count its runs, so that a repeated run shows. Later requests return
// the records already built, which is why several tests compare addresses instead of contents.
// Factory and core entries point at the same parameter array. dumpParameters() stands apart: it
// needs ensureDescribed() or another describing call before it.
class UartDescription : public BasicTargetInfo {
public:
    void describe() override {
        ++describeCalls;
        setInfo("PL_UART", "A serial port", nullptr);
        // The quotes, the tab and the line break in these texts, the empty description and the
        // name with '-' and '.' give the golden dump awkward text to render.
        addBoolParameter("enabled", true, false, "Enable \"the\" port");
        // The maximum is 2^32 - 1, which a signed 32-bit field could not hold, so a narrowed bound
        // would show up in the checks of maxValue.
        addIntParameter("baud", 0, 4294967295LL, 115200, true, "Baud rate");
        addStringParameter("out_file", "uart.log", false, "Output\tfile");
        addIntParameter("rx-fifo.depth", -16, 16, -1, false, "");
        addBoolParameter("loopback", false, true, "Loop\nback");
    }
    int describeCalls = 0;
};

// Asks for its own parameter count halfway through describing itself. A second
// run returns at once, so that a missing guard fails the test instead of
// recursing until the stack overflows.
class SelfCountingDescription : public BasicTargetInfo {
public:
    void describe() override {
        // The increment comes before the test, so a refused second run is counted too and leaves
        // describeCalls at 2.
        if (++describeCalls > 1) return;
        setInfo("Counter", "counts itself", nullptr);
        addBoolParameter("first", false, false, "");
        // One parameter has been added at this point, so the nested request yields 1 while the
        // outer request ends with 2.
        countSeenInside = getParameterCount();
        addBoolParameter("second", false, false, "");
    }
    int describeCalls = 0;
    uint32_t countSeenInside = 0;
};

class EmptyCore : public BasicTargetInfo {
public:
    void describe() override { setCoreInfo("Core", "a processor", "cluster.core"); }
};

class FakeFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return nullptr;
    }
};

// Compares every byte, including the unused tails of the text fields, so a record with leftovers
// behind an empty name does not pass. The reference record is static and thus starts from zeroed
// storage.
bool isZeroRecord(const quorix::QEDIParameterInfo_t& record) {
    static const quorix::QEDIParameterInfo_t zero;
    return std::memcmp(&record, &zero, sizeof record) == 0;
}

TEST(BasicTargetInfo, BuildsItsRecordsOnceFromTheDescription) {
    UartDescription uart;
    // The first request runs describe(); the calls further down must find its result, or
    // describeCalls would exceed 1.
    const quorix::QEDITargetInfo_t* info = uart.getTargetInfo();
    EXPECT_STREQ(info->targetName, "PL_UART");
    EXPECT_STREQ(info->instanceName, "");
    EXPECT_STREQ(info->version, "11.22.38");  // the text most generated types carry
    EXPECT_STREQ(info->description, "A serial port");
    EXPECT_STREQ(info->classification, "Peripheral");
    EXPECT_EQ(info->parameterCount, 5u);
    EXPECT_EQ(info->executesSoftware, 0);

    const quorix::QEDIParameterInfo_t* parameters = uart.getParameterInfos();
    // Ids follow the order of the add calls, starting at 0.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(parameters[i].id, i);
    // The array is one longer than the parameter count: with five parameters, index 5 holds an
    // all-zero end record.
    EXPECT_TRUE(isZeroRecord(parameters[5]));
    EXPECT_EQ(parameters[0].dataType, quorix::QEDI_PARAM_BOOL);
    // A boolean is stored as an integer with the range 0 to 1, so the default true becomes 1.
    EXPECT_EQ(parameters[0].minValue, 0);
    EXPECT_EQ(parameters[0].maxValue, 1);
    EXPECT_EQ(parameters[0].defaultValue, 1);
    EXPECT_EQ(parameters[1].maxValue, 4294967295LL);
    EXPECT_EQ(parameters[1].isRunTime, 1u);
    EXPECT_STREQ(parameters[2].defaultString, "uart.log");
    EXPECT_EQ(parameters[2].minValue, 0);

    // Callers may keep these pointers, so repeated requests must return the same storage and not
    // merely equal contents.
    EXPECT_EQ(uart.getTargetInfo(), info);
    EXPECT_EQ(uart.getParameterInfos(), parameters);
    EXPECT_EQ(uart.describeCalls, 1);
}

TEST(BasicTargetInfo, ADescriptionAskingItsOwnCountRunsOnce) {
    SelfCountingDescription info;
    EXPECT_EQ(info.getParameterCount(), 2u);
    EXPECT_EQ(info.describeCalls, 1);
    EXPECT_EQ(info.countSeenInside, 1u);
}

TEST(BasicTargetInfo, FactoryEntryIsBuiltOnceAndLaterParametersDoNotAppear) {
    UartDescription uart;
    const loom::ComponentInstanceInfo& entry = uart.getFactoryEntry();
    EXPECT_EQ(entry.targetInfo, uart.getTargetInfo());
    EXPECT_EQ(entry.parameterInfos, uart.getParameterInfos());
    EXPECT_EQ(entry.parameterCount, 5u);
    EXPECT_EQ(entry.instancePath, "");
    EXPECT_EQ(entry.extra, nullptr);

    // The list of added parameters grows to six, but the records were built with five and stay so.
    // Only getParameterCount() counts the list itself, hence 6 there and 5 in the entry and the
    // target record.
    uart.addIntParameter("late", 0, 1, 0, false, "added afterwards");
    EXPECT_EQ(uart.getFactoryEntry().parameterCount, 5u);
    EXPECT_EQ(uart.getTargetInfo()->parameterCount, 5u);
    EXPECT_EQ(uart.getParameterCount(), 6u);

    FakeFactory factory;
    // Registering the entry passes on the pointer to the target record, so the lookup leads back
    // to the description's own record.
    factory.addInstanceInfo(uart.getFactoryEntry(), "");
    EXPECT_EQ(factory.findEntry("")->targetInfo, uart.getTargetInfo());
}

TEST(BasicTargetInfo, CoreEntriesNameTheCoreAndShareTheParameters) {
    EmptyCore core;
    // Asking for core 3 before core 0 shows that the number comes from the argument and not from
    // the order of calls. The first reference is read after the second entry exists, so making an
    // entry must not move earlier ones.
    const loom::ComponentInstanceInfo& cpu3 = core.getCoreEntry(3);
    const loom::ComponentInstanceInfo& cpu0 = core.getCoreEntry(0);
    EXPECT_EQ(cpu3.instancePath, "cpu3");
    EXPECT_STREQ(cpu3.targetInfo->instanceName, "cpu3");
    EXPECT_STREQ(cpu3.targetInfo->classification, "Core");
    EXPECT_EQ(cpu3.targetInfo->executesSoftware, 1);
    EXPECT_EQ(cpu0.instancePath, "cpu0");
    EXPECT_EQ(cpu3.parameterInfos, core.getParameterInfos());
    // Each core needs a target record of its own because the instance name is stored in it; the
    // parameter array is the same for both.
    EXPECT_NE(cpu3.targetInfo, cpu0.targetInfo);
    // The name given to setCoreInfo() stays in the shared target record; "cpu3" and "cpu0" appear
    // only in the core entries.
    EXPECT_STREQ(core.getTargetInfo()->instanceName, "cluster.core");

    // A type without parameters has one all-zero record.
    EXPECT_EQ(cpu3.parameterCount, 0u);
    EXPECT_TRUE(isZeroRecord(core.getParameterInfos()[0]));
}

TEST(BasicTargetInfo, PrefixedNamesAreCutTo1023Characters) {
    UartDescription uart;
    // The prefix is joined to the name as it stands: "uart0." and "baud" give "uart0.baud", so the
    // caller supplies the dot. Ids, ranges and the zero end record are kept.
    auto prefixed = uart.getPrefixedParameterInfos("uart0.");
    EXPECT_STREQ(prefixed[1].name, "uart0.baud");
    EXPECT_EQ(prefixed[1].id, 1u);
    EXPECT_EQ(prefixed[1].maxValue, 4294967295LL);
    EXPECT_TRUE(isZeroRecord(prefixed[5]));
    EXPECT_STREQ(uart.getParameterInfos()[1].name, "baud") << "the shared array is untouched";

    // 1020 characters plus "enabled" would make 1027. The name field takes 1023 and a terminator,
    // so just "ena" of the name remains and byte 1023 is zero.
    const std::string longPrefix(1020, 'p');
    auto cut = uart.getPrefixedParameterInfos(longPrefix);
    EXPECT_EQ(std::string(cut[0].name), longPrefix + "ena");
    EXPECT_EQ(cut[0].name[1023], '\0');
}

TEST(BasicTargetInfo, ParameterArraysPrintTheIndexIntoNamesAndDescriptions) {
    class Gpio : public BasicTargetInfo {
    public:
        void describe() override {
            setClusterInfo("Gpio", "pins", nullptr);
            // A count of 2 adds two separate parameters with the indices 0 and 1 printed into name
            // and description. The count of 0 below adds none, so the total is 2 + 0 + 1 = 3.
            addBoolParameterArray(2, "pin%d_enabled", true, false, "Pin %d enabled");
            addIntParameterArray(0, "never%d", 0, 1, 0, false, "none");
            addStringParameterArray(1, "label%u", "x", false, "Label of pin %u");
        }
    } gpio;
    const quorix::QEDIParameterInfo_t* parameters = gpio.getParameterInfos();
    ASSERT_EQ(gpio.getParameterCount(), 3u);
    EXPECT_STREQ(parameters[0].name, "pin0_enabled");
    EXPECT_STREQ(parameters[1].name, "pin1_enabled");
    EXPECT_STREQ(parameters[1].description, "Pin 1 enabled");
    EXPECT_STREQ(parameters[2].name, "label0");
    EXPECT_STREQ(parameters[2].defaultString, "x");
    EXPECT_STREQ(gpio.getTargetInfo()->classification, "Cluster");
}

TEST(BasicTargetInfo, DumpParametersMatchesTheGoldenText) {
    UartDescription uart;
    EXPECT_EQ(uart.dumpParameters(), "") << "the dump does not describe";
    uart.ensureDescribed();
    EXPECT_EQ(uart.dumpParameters(), readGolden("dump_parameters.txt"));
}

TEST(BasicTargetInfoDeathTest, FatalReportsAndExitsWithStatus1) {
    // fatal() ends the process, so the death test runs it in a child process and matches the
    // pattern against what the child wrote to standard error.
    EXPECT_EXIT(BasicTargetInfo::fatal("no describe"), testing::ExitedWithCode(1),
                "^FATAL ERROR: GLINTRUN - BasicTargetInfo \"no describe\"\n$");
}

}  // namespace
